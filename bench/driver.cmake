# SPDX-License-Identifier: GPL-2.0-or-later
# The music driver's cost and timing: driver-mixer (Google Benchmark) times the rendering of one
# second of sound per card and speed; driver-sync plays through the window's sound output and
# measures how far the level words and the meter's readings lie from the sound heard, the pulls
# that came late, and the audio side's share of a core. bench/driver_window.sh measures the
# audio threads of vorn-loader itself under a virtual X server.
vorn_add_bench(driver-mixer SOURCES driver_mixer.cpp LIBRARIES benchmark::benchmark)
vorn_add_bench(driver-sync HOST sdl SOURCES driver_sync.cpp LIBRARIES vorn_fixture_module)
