// SPDX-License-Identifier: GPL-2.0-or-later
// vorn-term: the loader in a terminal. Its --artwork block goes to the picture through here.
#include "hosts/term/term_host.h"
#include "picture/artwork.h"
#include "show/run_loader.h"

int main(int argc, char** argv) {
  return hosts::term::HostMain(argc, argv, show::RunLoader,
                               {picture::kArtworkBlockSize, picture::UseArtwork});
}
