# SPDX-License-Identifier: GPL-2.0-or-later
# The window's cost: window-still shows the picture standing still; bench/window_cpu.sh measures
# it and vorn-loader under a virtual X server. window-present (Google Benchmark) times the
# drawing of one frame into a window without a graphics processor.
vorn_add_bench(window-still HOST sdl SOURCES window_still.cpp)
vorn_add_bench(window-present SOURCES window_present.cpp
               LIBRARIES vorn_host_sdl_picture benchmark::benchmark)
