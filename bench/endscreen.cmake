# SPDX-License-Identifier: GPL-2.0-or-later
# The end screen's pace in the window: endscreen-timing runs it alone in the real window and
# compares its fade and colour cycle with their nominal lengths; endscreen_window.sh repeats that
# under a virtual X display when there is no display.
vorn_add_bench(endscreen-timing HOST sdl SOURCES endscreen_timing.cpp)
