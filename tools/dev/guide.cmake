# README.md carries the user's guide, res/guide.md (the text that Help >
# Nobrel Help shows), between two marker lines. MODE=check fails when the two
# differ; MODE=write copies the guide into README.
#   cmake -DMODE=check|write -DROOT=<source folder> -P tools/dev/guide.cmake
set(begin_marker "<!-- The user's guide: res/guide.md, shown by Help > Nobrel Help. Edit it there, then run tools/dev/sync-guide. -->\n")
set(end_marker "<!-- End of the user's guide. -->\n")
file(READ ${ROOT}/README.md readme)
file(READ ${ROOT}/res/guide.md guide)
string(FIND "${readme}" "${begin_marker}" at_begin)
string(FIND "${readme}" "${end_marker}" at_end)
if(at_begin EQUAL -1 OR at_end EQUAL -1 OR at_end LESS at_begin)
  message(FATAL_ERROR "README.md lacks the guide's marker lines")
endif()
string(LENGTH "${begin_marker}" begin_length)
math(EXPR from "${at_begin} + ${begin_length}")
math(EXPR length "${at_end} - ${from}")
string(SUBSTRING "${readme}" ${from} ${length} inside)
if(MODE STREQUAL "write")
  string(SUBSTRING "${readme}" 0 ${from} head)
  string(SUBSTRING "${readme}" ${at_end} -1 tail)
  file(WRITE ${ROOT}/README.md "${head}${guide}${tail}")
elseif(NOT inside STREQUAL guide)
  message(FATAL_ERROR "README.md's user sections differ from res/guide.md: edit res/guide.md and run "
                      "tools/dev/sync-guide")
endif()
