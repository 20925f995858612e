# SPDX-License-Identifier: GPL-2.0-or-later
# The release is the changelog's first entry: its version must be the project's, its date is the
# metadata's release date and the Windows zip's files' date, and its year the programs' copyright
# year.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog release_head LIMIT_COUNT 1)
if(NOT release_head MATCHES "^vorn \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog's first entry is not version ${PROJECT_VERSION}: "
                      "${release_head}")
endif()
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog release_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT release_trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9]+) ")
  message(FATAL_ERROR "packaging/changelog: no date in '${release_trailer}'")
endif()
set(release_day ${CMAKE_MATCH_1})
set(release_year ${CMAKE_MATCH_3})
set(release_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND release_months ${CMAKE_MATCH_2} release_month)
math(EXPR release_month "${release_month} + 1")
if(release_month LESS 10)
  set(release_month 0${release_month})
endif()
set(VORN_RELEASE_DATE ${release_year}-${release_month}-${release_day})
# The programs' --version names it in their copyright line.
set(VORN_RELEASE_YEAR ${release_year})
