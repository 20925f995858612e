// SPDX-License-Identifier: GPL-2.0-or-later
// vorn-stub: the loader on the stub host, the template for a new host (src/hosts/stub).
#include "hosts/stub/stub_host.h"
#include "show/run_loader.h"

int main(int argc, char** argv) {
  return hosts::stub::HostMain(argc, argv, show::RunLoader);
}
