# SPDX-License-Identifier: GPL-2.0-or-later
# What the web build takes from elsewhere (./web.sh prepares both):
# - from a native build (VORN_NATIVE_DIR), whose tools cannot run in a WebAssembly build: the
#   generated font and artwork block, compiled here as the tools' own libraries, and the two
#   data files in its bin folder;
# - libxmp built to WebAssembly (VORN_WEB_LIBXMP_DIR), found through its pkg-config file and no
#   other: the machine's own libxmp is native code.
set(VORN_NATIVE_DIR "" CACHE PATH "The native build whose tools made the font, the artwork and the data files")
set(VORN_WEB_LIBXMP_DIR "" CACHE PATH "libxmp built to WebAssembly (scripts/cross_libxmp.sh)")
if(NOT EXISTS "${VORN_NATIVE_DIR}/generated/font8x16.cpp" OR
   NOT EXISTS "${VORN_NATIVE_DIR}/generated/artwork_block.cpp")
  message(FATAL_ERROR "VORN_NATIVE_DIR='${VORN_NATIVE_DIR}' holds no generated sources: ./web.sh makes them")
endif()
if(NOT EXISTS "${VORN_WEB_LIBXMP_DIR}/lib/pkgconfig/libxmp.pc")
  message(FATAL_ERROR "VORN_WEB_LIBXMP_DIR='${VORN_WEB_LIBXMP_DIR}' holds no libxmp: ./web.sh builds it")
endif()
set(VORN_WEB_DATA_DIR "${VORN_NATIVE_DIR}/bin")

set(ENV{PKG_CONFIG_LIBDIR} "${VORN_WEB_LIBXMP_DIR}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# The library is looked for where its pkg-config file says, outside emscripten's system root.
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)

add_library(vorn_font STATIC ${VORN_NATIVE_DIR}/generated/font8x16.cpp)
target_include_directories(vorn_font PRIVATE ${PROJECT_SOURCE_DIR}/src)

add_library(vorn_artwork STATIC ${VORN_NATIVE_DIR}/generated/artwork_block.cpp)
target_include_directories(vorn_artwork PUBLIC ${PROJECT_SOURCE_DIR}/src)
