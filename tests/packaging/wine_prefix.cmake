# SPDX-License-Identifier: GPL-2.0-or-later
# The Windows tests' wine (cmake -P, as ctest's fixture vorn_wine): with -DACTION=setup, the
# Windows zip unpacked into OUT/unpacked and the wine prefixes of the tests' own in OUT/prefix
# and OUT/prefix-window (made once, then kept); with -DACTION=end, wine's servers and their
# helpers in them ended (whatever a failed test left running). Without the zip or without wine
# nothing is made, and the tests say why they skip. Wine's helpers keep what they inherited, so
# everything they are started from writes to files, never to a pipe someone reads to its end.
#   -DACTION=setup|end -DZIP=file -DOUT=folder
foreach(variable ACTION ZIP OUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "wine_prefix.cmake: ${variable} is not given")
  endif()
endforeach()

find_program(wineserver NAMES wineserver PATHS /usr/lib/wine)
find_program(wineboot NAMES wineboot)
if(ACTION STREQUAL "end")
  foreach(prefix prefix prefix-window)
    if(wineserver AND EXISTS ${OUT}/${prefix})
      execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${OUT}/${prefix} ${wineserver} -k
                      OUTPUT_QUIET ERROR_QUIET)
    endif()
  endforeach()
  return()
endif()

file(REMOVE_RECURSE ${OUT}/unpacked)
if(NOT EXISTS ${ZIP})
  message(STATUS "No ${ZIP} (scripts/windows.sh makes it): the Windows tests skip")
  return()
endif()
if(NOT wineserver OR NOT wineboot)
  message(STATUS "wine is not installed (scripts/setup.sh --windows-test): the Windows tests skip")
  return()
endif()

file(MAKE_DIRECTORY ${OUT}/unpacked)
file(ARCHIVE_EXTRACT INPUT ${ZIP} DESTINATION ${OUT}/unpacked)
# Two prefixes: one for the programs that open no window, run side by side, and one for the
# window's test, whose desktop must be made on its display. (Wine draws a prefix's windows with
# the driver its desktop was made with; made by a program without a display, it draws none.)
foreach(prefix prefix prefix-window)
  set(environment WINEPREFIX=${OUT}/${prefix} WINEARCH=win64 WINEDEBUG=-all
      "WINEDLLOVERRIDES=mscoree,mshtml=")
  if(NOT EXISTS ${OUT}/${prefix}/system.reg)
    file(REMOVE_RECURSE ${OUT}/${prefix})
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY ${environment} ${wineboot} -i
                    OUTPUT_FILE ${OUT}/wineboot.log ERROR_FILE ${OUT}/wineboot.log
                    RESULT_VARIABLE booted)
    if(NOT booted EQUAL 0)
      file(READ ${OUT}/wineboot.log log)
      message(FATAL_ERROR "wineboot -i failed (${booted}):\n${log}")
    endif()
  endif()
  # Whatever runs in the prefix (the desktop wineboot made) ends before the tests begin.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment} ${wineserver} -k
                  OUTPUT_QUIET ERROR_QUIET)
endforeach()
