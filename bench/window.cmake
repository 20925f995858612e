# The window's cost: window-still shows the picture standing still; bench/window_cpu.sh measures
# it and vorn-loader under a virtual X server.
add_executable(window-still ${CMAKE_CURRENT_LIST_DIR}/window_still.cpp)
target_link_libraries(window-still PRIVATE vorn_sdl vorn_core)
set_target_properties(window-still PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
