# SPDX-License-Identifier: GPL-2.0-or-later
# Puts the Windows zip together (cmake -P, from the windows_zip target): the two programs, the
# data files, README.txt, our licence and copyright file, and the licences of the libraries
# inside the programs, the text files with Windows' line ends; then the zip, its files dated by
# the release (the same sources make the same zip).
#   -DSTAGE=folder -DZIP=file -DPROGRAMS=a;b -DDATA=a;b -DREADME=file -DLICENCES=name=path;...
#   -DMTIME=YYYY-MM-DD
foreach(variable STAGE ZIP PROGRAMS DATA README LICENCES MTIME)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "stage_zip.cmake: ${variable} is not given")
  endif()
endforeach()

# A text file with CR LF line ends (Notepad of older Windows shows nothing else right).
function(copy_text from to)
  if(NOT EXISTS "${from}")
    message(FATAL_ERROR "stage_zip.cmake: ${from} is missing")
  endif()
  file(READ "${from}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${to}" "${text}")
endfunction()

get_filename_component(top "${STAGE}" NAME)
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}/licences")
file(COPY ${PROGRAMS} ${DATA} DESTINATION "${STAGE}")
copy_text("${README}" "${STAGE}/README.txt")
foreach(entry IN LISTS LICENCES)
  string(REGEX MATCH "^([^=]+)=(.*)$" matched "${entry}")
  copy_text("${CMAKE_MATCH_2}" "${STAGE}/${CMAKE_MATCH_1}")
endforeach()

get_filename_component(parent "${STAGE}" DIRECTORY)
file(REMOVE "${ZIP}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf "${ZIP}" --format=zip --mtime=${MTIME} "${top}"
                WORKING_DIRECTORY "${parent}" COMMAND_ERROR_IS_FATAL ANY)
