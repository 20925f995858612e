# SPDX-License-Identifier: GPL-2.0-or-later
# Drivers and programs for the 16-bit PC, written in NASM and assembled at build time.
#
# vorn_add_dos_driver(NAME SOURCE asm [ROTATION r MASK m] [SONG file|asm] [INCLUDES dir...])
#   assembles SOURCE (flat binary: the seven entry offsets, then the plain image) and makes a
#   data folder of its own, ${CMAKE_CURRENT_BINARY_DIR}/NAME/data, holding the driver file
#   VORN2_2.dat (scrambled with our pair, or with ROTATION and MASK) and, with SONG, the song file
#   VORN2_1.dat (a NASM source, assembled as flat data, or any other file, copied). The target
#   dos_driver_NAME builds it; its DATA_DIR property names the folder, PLAIN_FILE the assembled
#   file and DRIVER_FILE the driver file.
# vorn_add_dos_program(NAME SOURCE asm OUTPUT file [INCLUDES dir...])
#   assembles a DOS program (a .COM) to OUTPUT; the target dos_program_NAME builds it.
#
# The folder of SOURCE and the INCLUDES are searched for %include files. Without nasm neither
# function makes anything: VORN_NASM_FOUND is false and the callers leave out what needs them.

find_program(VORN_NASM nasm)
if(VORN_NASM)
  set(VORN_NASM_FOUND TRUE)
else()
  set(VORN_NASM_FOUND FALSE)
  message(STATUS "nasm not found: the 16-bit test drivers and the tests that play them are "
                 "left out (scripts/setup.sh --test installs it)")
endif()

# Assembles source to output as a flat binary, with the include folders and the dependencies
# nasm reports (in depfile).
function(_vorn_nasm_flat source output depfile includes comment)
  cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  cmake_path(GET source PARENT_PATH source_dir)
  set(include_args -I${source_dir}/)
  foreach(dir IN LISTS includes)
    cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND include_args -I${dir}/)
  endforeach()
  cmake_path(GET output PARENT_PATH output_dir)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
    COMMAND ${VORN_NASM} -f bin -w+all ${include_args} -MD ${depfile}
            -MT ${output} -o ${output} ${source}
    DEPENDS ${source}
    DEPFILE ${depfile}
    COMMENT "${comment}"
    VERBATIM
  )
endfunction()

function(vorn_add_dos_driver name)
  cmake_parse_arguments(ARG "" "SOURCE;ROTATION;MASK;SONG" "INCLUDES" ${ARGN})
  if(NOT VORN_NASM_FOUND)
    return()
  endif()
  if(NOT ARG_SOURCE)
    message(FATAL_ERROR "vorn_add_dos_driver(${name}): SOURCE is needed")
  endif()
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set(data ${work}/data)
  set(plain ${work}/${name}.plain)
  set(driver_file ${data}/VORN2_2.dat)
  _vorn_nasm_flat(${ARG_SOURCE} ${plain} ${plain}.d "${ARG_INCLUDES}"
                  "Assembling the driver ${name}")

  set(pair_args)
  if(DEFINED ARG_ROTATION OR DEFINED ARG_MASK)
    if(NOT DEFINED ARG_ROTATION OR NOT DEFINED ARG_MASK)
      message(FATAL_ERROR "vorn_add_dos_driver(${name}): ROTATION and MASK go together")
    endif()
    set(pair_args --rotation ${ARG_ROTATION} --mask ${ARG_MASK})
  endif()
  add_custom_command(
    OUTPUT ${driver_file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${data}
    COMMAND make-driver-file --plain ${plain} ${pair_args} ${driver_file}
    DEPENDS make-driver-file ${plain}
    COMMENT "Preparing the driver file of ${name}"
    VERBATIM
  )
  set(outputs ${driver_file})

  if(ARG_SONG)
    set(song_file ${data}/VORN2_1.dat)
    cmake_path(ABSOLUTE_PATH ARG_SONG BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    if(ARG_SONG MATCHES "\\.asm$")
      _vorn_nasm_flat(${ARG_SONG} ${song_file} ${work}/song.d "${ARG_INCLUDES}"
                      "Assembling the song of ${name}")
    else()
      add_custom_command(
        OUTPUT ${song_file}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${data}
        COMMAND ${CMAKE_COMMAND} -E copy ${ARG_SONG} ${song_file}
        DEPENDS ${ARG_SONG}
        COMMENT "Copying the song of ${name}"
        VERBATIM
      )
    endif()
    list(APPEND outputs ${song_file})
  endif()

  add_custom_target(dos_driver_${name} ALL DEPENDS ${outputs})
  set_target_properties(dos_driver_${name} PROPERTIES
    DATA_DIR ${data}
    PLAIN_FILE ${plain}
    DRIVER_FILE ${driver_file}
  )
endfunction()

function(vorn_add_dos_program name)
  cmake_parse_arguments(ARG "" "SOURCE;OUTPUT" "INCLUDES" ${ARGN})
  if(NOT VORN_NASM_FOUND)
    return()
  endif()
  if(NOT ARG_SOURCE OR NOT ARG_OUTPUT)
    message(FATAL_ERROR "vorn_add_dos_program(${name}): SOURCE and OUTPUT are needed")
  endif()
  cmake_path(ABSOLUTE_PATH ARG_OUTPUT BASE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  _vorn_nasm_flat(${ARG_SOURCE} ${ARG_OUTPUT} ${CMAKE_CURRENT_BINARY_DIR}/${name}.d
                  "${ARG_INCLUDES}" "Assembling ${name}")
  add_custom_target(dos_program_${name} ALL DEPENDS ${ARG_OUTPUT})
  set_target_properties(dos_program_${name} PROPERTIES PROGRAM_FILE ${ARG_OUTPUT})
endfunction()
