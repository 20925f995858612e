# SPDX-License-Identifier: GPL-2.0-or-later
# The picture show's cost: picture-frame (Google Benchmark) times one frame of the scroll;
# picture-glyph-rate runs the scroller in the window and bench/picture_glyph_rate.sh measures
# its glyph rate over 60 s under a virtual X server.
vorn_add_bench(picture-frame SOURCES picture_frame.cpp picture_alloc_count.cpp
               LIBRARIES benchmark::benchmark)
vorn_add_bench(picture-glyph-rate HOST sdl SOURCES picture_glyph_rate.cpp)
