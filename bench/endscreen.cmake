# The end screen's pace in the window: endscreen-timing runs it alone in the real window and
# compares its fade and colour cycle with their nominal lengths; endscreen_window.sh repeats that
# under a virtual X display when there is no display.
add_executable(endscreen-timing ${CMAKE_CURRENT_SOURCE_DIR}/endscreen_timing.cpp)
target_link_libraries(endscreen-timing PRIVATE vorn_sdl vorn_core)
set_target_properties(endscreen-timing PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
