# The data files: the driver file through the loader and the native driver's recognition, and
# the song through the native driver. Both run the driver's whole life on the headless machine.
add_library(vorn_driver_fuzz_support STATIC ${CMAKE_CURRENT_LIST_DIR}/driver_fuzz_support.cpp)
target_link_libraries(vorn_driver_fuzz_support PUBLIC vorn_headless vorn_core)

vorn_add_fuzzer(fuzz_driver_file ${CMAKE_CURRENT_LIST_DIR}/driver_file_fuzzer.cpp)
target_link_libraries(fuzz_driver_file PRIVATE vorn_driver_fuzz_support)
vorn_add_fuzzer(fuzz_song ${CMAKE_CURRENT_LIST_DIR}/song_fuzzer.cpp)
target_link_libraries(fuzz_song PRIVATE vorn_driver_fuzz_support)
