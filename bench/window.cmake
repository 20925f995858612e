# The window's cost: window-still shows the picture standing still; bench/window_cpu.sh measures
# it and vorn-loader under a virtual X server.
add_executable(window-still ${CMAKE_CURRENT_LIST_DIR}/window_still.cpp)
target_link_libraries(window-still PRIVATE vorn_sdl vorn_core)
set_target_properties(window-still PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
# window-present (Google Benchmark) times the drawing of one frame into a window without a
# graphics processor.
add_executable(window-present ${CMAKE_CURRENT_LIST_DIR}/window_present.cpp
                              ${VORN_SOURCE_DIR}/src/platform/sdl/sdl_changes.cpp
                              ${VORN_SOURCE_DIR}/src/platform/sdl/sdl_scale.cpp)
target_link_libraries(window-present PRIVATE vorn_headless vorn_core benchmark::benchmark)
set_target_properties(window-present PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
