// SPDX-License-Identifier: GPL-2.0-or-later
// vorn-loader: the loader in a window. Its --artwork block goes to the picture through here.
#include "hosts/sdl/sdl_host.h"
#include "picture/artwork.h"
#include "show/run_loader.h"

int main(int argc, char** argv) {
  return hosts::sdl::HostMain(argc, argv, show::RunLoader,
                              {picture::kArtworkBlockSize, picture::UseArtwork});
}
