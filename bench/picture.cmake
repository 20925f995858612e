# The picture show's cost: picture-frame (Google Benchmark) times one frame of the scroll;
# picture-glyph-rate runs the scroller in the window and bench/picture_glyph_rate.sh measures
# its glyph rate over 60 s under a virtual X server.
add_executable(picture-frame ${CMAKE_CURRENT_LIST_DIR}/picture_frame.cpp
                             ${CMAKE_CURRENT_LIST_DIR}/picture_alloc_count.cpp)
target_link_libraries(picture-frame PRIVATE vorn_headless vorn_core benchmark::benchmark)
add_executable(picture-glyph-rate ${CMAKE_CURRENT_LIST_DIR}/picture_glyph_rate.cpp)
target_link_libraries(picture-glyph-rate PRIVATE vorn_sdl vorn_core)
set_target_properties(picture-frame picture-glyph-rate PROPERTIES
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
