# The music driver's cost and timing: driver-mixer (Google Benchmark) times the rendering of one
# second of sound per card and speed; driver-sync plays through the window backend's sound
# output and measures how far the level words and the meter's readings lie from the sound
# heard, the pulls that came late, and the audio side's share of a core. bench/driver_window.sh
# measures the audio threads of vorn-loader itself under a virtual X server.
add_executable(driver-mixer ${CMAKE_CURRENT_LIST_DIR}/driver_mixer.cpp)
target_link_libraries(driver-mixer PRIVATE vorn_headless vorn_core benchmark::benchmark)
add_executable(driver-sync ${CMAKE_CURRENT_LIST_DIR}/driver_sync.cpp
                           ${PROJECT_SOURCE_DIR}/tests/driver/fixture_module.cpp)
target_link_libraries(driver-sync PRIVATE vorn_sdl vorn_core)
foreach(t driver-mixer driver-sync)
  target_compile_definitions(${t} PRIVATE VORN_BIN_DIR="${VORN_BIN_DIR}")
  set_target_properties(${t} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  if(TARGET driver_file_data)
    add_dependencies(${t} driver_file_data)
  endif()
  if(TARGET song_data)
    add_dependencies(${t} song_data)
  endif()
endforeach()
