// SPDX-License-Identifier: GPL-2.0-or-later
// vorn-capture: the loader on the headless host, for tests, scripting and capture. Its
// --artwork block goes to the picture through here: the host knows nothing above the platform.
#include "hosts/headless/headless_host.h"
#include "picture/artwork.h"
#include "show/run_loader.h"

int main(int argc, char** argv) {
  return hosts::headless::HostMain(argc, argv, show::RunLoader,
                                   {picture::kArtworkBlockSize, picture::UseArtwork});
}
