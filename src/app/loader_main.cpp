// SPDX-License-Identifier: GPL-2.0-or-later
// vorn-loader: the loader in a window.
#include "hosts/sdl/sdl_host.h"
#include "show/run_loader.h"

int main(int argc, char** argv) {
  return hosts::sdl::HostMain(argc, argv, show::RunLoader);
}
