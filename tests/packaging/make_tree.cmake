# SPDX-License-Identifier: GPL-2.0-or-later
# What the packaging tests run on, made afresh: MAKE=install installs the build BUILD to the prefix
# OUT; MAKE=packages has CPACK build the Debian packages into OUT.
file(REMOVE_RECURSE "${OUT}")
if(MAKE STREQUAL "install")
  execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${OUT}" OUTPUT_QUIET
                  COMMAND_ERROR_IS_FATAL ANY)
elseif(MAKE STREQUAL "packages")
  execute_process(COMMAND ${CPACK} --config "${BUILD}/CPackConfig.cmake" -B "${OUT}" OUTPUT_QUIET
                  COMMAND_ERROR_IS_FATAL ANY)
else()
  message(FATAL_ERROR "make_tree.cmake: MAKE is install or packages")
endif()
