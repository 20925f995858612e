// SPDX-License-Identifier: GPL-2.0-or-later
// vorn-loader: the loader in a window.
#include "hosts/sdl/sdl_host.h"
#include "show/run_loader.h"

int main() {
  return hosts::sdl::LoaderMain(show::RunLoader);
}
