# cmake -DOUT=<file> -DPARTS=<file;file;...> -P join_files.cmake
# Writes the parts one after another, each starting on a line of its own.
set(_joined "")
foreach(_part IN LISTS PARTS)
  file(READ ${_part} _text)
  if(NOT _joined STREQUAL "" AND NOT _joined MATCHES "\n$")
    string(APPEND _joined "\n")
  endif()
  string(APPEND _joined "${_text}")
endforeach()
file(WRITE ${OUT}.tmp "${_joined}")
file(RENAME ${OUT}.tmp ${OUT})
