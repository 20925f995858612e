# SPDX-License-Identifier: GPL-2.0-or-later
# What the Windows build takes from elsewhere (scripts/windows.sh prepares both):
# - from a native build (VORN_NATIVE_DIR), whose tools run on this machine: the generated font,
#   artwork block and window icon, compiled here as the tools' own libraries, the icons, and
#   the two data files in its bin folder;
# - the libraries built for Windows from Debian's source (VORN_WINDOWS_LIBS_DIR,
#   scripts/windows_libs.sh): SDL2, libxmp, libpng and libx86emu, each a prefix of its own,
#   found through their pkg-config files and CMake's searches there and in mingw's own root
#   (zlib).
set(VORN_NATIVE_DIR "" CACHE PATH "The native build whose tools made the font, the artwork and the data files")
set(VORN_WINDOWS_LIBS_DIR "" CACHE PATH "The libraries built for Windows (scripts/windows_libs.sh)")
foreach(generated font8x16.cpp artwork_block.cpp icons/window_icon.cpp)
  if(NOT EXISTS "${VORN_NATIVE_DIR}/generated/${generated}")
    message(FATAL_ERROR "VORN_NATIVE_DIR='${VORN_NATIVE_DIR}' holds no generated/${generated}: "
                        "scripts/windows.sh makes it")
  endif()
endforeach()
set(libs "${VORN_WINDOWS_LIBS_DIR}")
foreach(library sdl2/lib/libSDL2.a libpng/lib/libpng16.a libxmp/lib/libxmp.a x86emu/lib/libx86emu.a)
  if(NOT EXISTS "${libs}/${library}")
    message(FATAL_ERROR "VORN_WINDOWS_LIBS_DIR='${libs}' holds no ${library}: scripts/windows.sh "
                        "builds it")
  endif()
endforeach()
set(VORN_WINDOWS_DATA_DIR "${VORN_NATIVE_DIR}/bin")
set(VORN_WINDOWS_ICON_DIR "${VORN_NATIVE_DIR}/generated/icons")

# Optimised as the native build is (-O2), so that both compute alike.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")

# Everything is linked statically: each program is one file that needs only what Windows has.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
list(APPEND CMAKE_FIND_ROOT_PATH "${libs}/sdl2" "${libs}/libpng" "${libs}/libxmp" "${libs}/x86emu")
set(ENV{PKG_CONFIG_LIBDIR}
    "${libs}/sdl2/lib/pkgconfig:${libs}/libxmp/lib/pkgconfig:${libs}/libpng/lib/pkgconfig:/usr/${VORN_MINGW_TRIPLET}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_EXECUTABLE pkg-config)
add_link_options(-static $<$<CONFIG:Release>:-s>)
# The programs' icons and versions are resources.
enable_language(RC)
# mingw-w64's own forms of the POSIX calls it has (localtime_r); windows.h without what the
# program does not use, and without its min and max macros.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS WIN32_LEAN_AND_MEAN NOMINMAX)

add_library(vorn_font STATIC ${VORN_NATIVE_DIR}/generated/font8x16.cpp)
target_include_directories(vorn_font PRIVATE ${PROJECT_SOURCE_DIR}/src)

add_library(vorn_artwork STATIC ${VORN_NATIVE_DIR}/generated/artwork_block.cpp)
target_include_directories(vorn_artwork PUBLIC ${PROJECT_SOURCE_DIR}/src)

add_library(vorn_window_icon STATIC ${VORN_NATIVE_DIR}/generated/icons/window_icon.cpp)
target_include_directories(vorn_window_icon PRIVATE ${PROJECT_SOURCE_DIR}/src)
