// SPDX-License-Identifier: GPL-2.0-or-later
// vorn-term: the loader in a terminal.
#include "hosts/term/term_host.h"
#include "show/run_loader.h"

int main(int argc, char** argv) {
  return hosts::term::HostMain(argc, argv, show::RunLoader);
}
