# SPDX-License-Identifier: GPL-2.0-or-later
# Debian's hardening for release builds: the flags dpkg-buildflags gives a package build
# (fortified functions, the strong stack protector, format checks, relro and immediate binding)
# and position-independent executables. The build type keeps its own optimisation and debug
# flags; DEB_BUILD_MAINT_OPTIONS and the other variables dpkg-buildflags reads are honoured, and
# hardening=+all is the default.
option(VORN_HARDENING "Build release builds with Debian's hardening flags (dpkg-buildflags)" ON)

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()

set(VORN_HARDENING_FLAGS "")
if(VORN_HARDENING AND NOT VORN_SANITIZE AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  find_program(VORN_DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT VORN_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "dpkg-buildflags (dpkg-dev) is needed for a release build's hardening "
                        "flags; install it, or configure with -DVORN_HARDENING=OFF")
  endif()
  set(maint_options "$ENV{DEB_BUILD_MAINT_OPTIONS}")
  if(maint_options STREQUAL "")
    set(maint_options "hardening=+all")
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${maint_options}"
              ${VORN_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    # The build type chooses the optimisation and the debug information.
    list(FILTER flags EXCLUDE REGEX "^-(O.*|g)$")
    if(kind STREQUAL "LDFLAGS")
      add_link_options(${flags})
    else()
      add_compile_options(${flags})
    endif()
    list(APPEND VORN_HARDENING_FLAGS ${flags})
  endforeach()
  message(STATUS "Hardening flags (dpkg-buildflags): ${VORN_HARDENING_FLAGS}")
endif()
