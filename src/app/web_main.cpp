// SPDX-License-Identifier: GPL-2.0-or-later
// The loader in a web page (build-web/vorn.html, made by ./web.sh).
#include "hosts/web/web_host.h"
#include "show/run_loader.h"

int main(int argc, char** argv) {
  return hosts::web::HostMain(argc, argv, show::RunLoader);
}
