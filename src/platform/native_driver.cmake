# The music driver's platform side: the host behind the entry table, our native driver and its
# mixer, and the scrambling shared with the tool that prepares the driver file.
target_sources(vorn_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/driver_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/native_driver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/native_driver_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/native_driver_mixer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../driver/driver_scramble.cpp
)
