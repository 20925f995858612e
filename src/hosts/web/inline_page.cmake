# SPDX-License-Identifier: GPL-2.0-or-later
# Puts the page's script and the program's script into the page: one self-contained file.
#   cmake -DPAGE=page.html -DPAGE_SCRIPT=page.js -DPROGRAM=vorn.js -DOUT=vorn.html -P inline_page.cmake
file(READ "${PAGE}" page)
file(READ "${PAGE_SCRIPT}" page_script)
file(READ "${PROGRAM}" program)
foreach(script page_script program)
  # An inline script ends at the first "</script"; neither may hold one.
  string(TOLOWER "${${script}}" lower)
  string(FIND "${lower}" "</script" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${script} holds </script and cannot be put inline")
  endif()
endforeach()
string(REPLACE "/*PAGE_SCRIPT*/" "${page_script}" page "${page}")
string(REPLACE "/*PROGRAM*/" "${program}" page "${page}")
file(WRITE "${OUT}" "${page}")
