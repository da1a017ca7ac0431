# The include rules that include roots cannot enforce (run as the test `include_rules`, or by hand:
# cmake -DROOT=<source folder> -P cmake/check_includes.cmake). Which layer may include which is enforced by
# the compiler: every library reaches only its own headers and those of the libraries it links. This adds:
# - a relative include ("../x.hpp") stays inside its own area (common, platform, keln-modman, launcher/src/<area>,
#   launcher/tests/<area>);
# - GTK, GLib and WebKitGTK headers only in launcher/src/desktop/gtk (and the desktop tests that drive it);
#   the portable shell includes nothing of desktop/gtk;
# - operating-system headers only in platform/posix and platform/win32;
# - the test support ("testing/...") only in test code: testing/ itself, the tests folders, and the Windows
#   tests' links in platform/win32/testing;
# - nothing of launcher/src below the shell includes the shell or a program entry ("desktop/...",
#   "program/...").
if(NOT ROOT)
  message(FATAL_ERROR "pass -DROOT=<source folder>")
endif()

set(_toolkit_headers "^(gtk|gdk|glib|gio|gobject|webkit2|jsc|libsoup)[-./]|^glib\\.h$|^gdk-pixbuf")
set(_os_headers "^(unistd|fcntl|dirent|pthread|signal|spawn|poll|pwd|grp|dlfcn|termios|sched|syslog|windows|winsock2|ws2tcpip|shlobj|io)\\.h$|^(sys|arpa|netinet|linux)/")

file(GLOB_RECURSE _files RELATIVE ${ROOT}
  ${ROOT}/common/*.cpp ${ROOT}/common/*.hpp
  ${ROOT}/platform/*.cpp ${ROOT}/platform/*.hpp
  ${ROOT}/testing/*.cpp ${ROOT}/testing/*.hpp
  ${ROOT}/keln-modman/*.cpp ${ROOT}/keln-modman/*.hpp
  ${ROOT}/launcher/*.cpp ${ROOT}/launcher/*.hpp
  ${ROOT}/bench/*.cpp ${ROOT}/bench/*.hpp
  ${ROOT}/fuzz/*.cpp ${ROOT}/fuzz/*.hpp)
list(SORT _files)

set(_faults "")
foreach(_file IN LISTS _files)
  if(_file MATCHES "(^|/)(build|node_modules)/")
    continue()
  endif()
  # The area a relative include may not leave.
  if(_file MATCHES "^(launcher/(src|tests)/[^/]+)/")
    set(_area ${CMAKE_MATCH_1})
  elseif(_file MATCHES "^([^/]+)/")
    set(_area ${CMAKE_MATCH_1})
  endif()
  get_filename_component(_dir ${_file} DIRECTORY)
  set(_toolkit_ok FALSE)
  if(_file MATCHES "^launcher/src/desktop/gtk/|^launcher/tests/desktop/")
    set(_toolkit_ok TRUE)
  endif()
  set(_os_ok FALSE)
  if(_file MATCHES "^platform/(posix|win32)/")
    set(_os_ok TRUE)
  endif()
  set(_test_code FALSE)
  if(_file MATCHES "^testing/|(^|/)tests/|^platform/win32/testing/")
    set(_test_code TRUE)
  endif()
  set(_below_shell FALSE)
  if(_file MATCHES "^launcher/src/" AND NOT _file MATCHES "^launcher/src/(desktop|program)/")
    set(_below_shell TRUE)
  endif()
  set(_portable_desktop FALSE)
  if(_file MATCHES "^launcher/src/desktop/" AND NOT _file MATCHES "^launcher/src/desktop/gtk/")
    set(_portable_desktop TRUE)
  endif()

  file(STRINGS ${ROOT}/${_file} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(_line IN LISTS _lines)
    if(NOT _line MATCHES "include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(_quote ${CMAKE_MATCH_1})
    set(_header ${CMAKE_MATCH_2})
    if(_header MATCHES "^\\.\\./|/\\.\\./")
      get_filename_component(_target ${ROOT}/${_dir}/${_header} ABSOLUTE)
      file(RELATIVE_PATH _target ${ROOT} ${_target})
      if(NOT _target MATCHES "^${_area}/")
        list(APPEND _faults "${_file}: \"${_header}\" reaches outside ${_area}")
      endif()
    endif()
    if(_quote STREQUAL "<" AND _header MATCHES "${_toolkit_headers}" AND NOT _toolkit_ok)
      list(APPEND _faults "${_file}: <${_header}> belongs in launcher/src/desktop/gtk")
    endif()
    if(_quote STREQUAL "<" AND _header MATCHES "${_os_headers}" AND NOT _os_ok)
      list(APPEND _faults "${_file}: <${_header}> belongs in platform/posix or platform/win32")
    endif()
    if(_quote STREQUAL "\"" AND _header MATCHES "^testing/" AND NOT _test_code)
      list(APPEND _faults "${_file}: \"${_header}\" is test support, for test code only")
    endif()
    if(_below_shell AND _quote STREQUAL "\"" AND _header MATCHES "^(desktop|program)/")
      list(APPEND _faults "${_file}: \"${_header}\" is above launcher/src/main and the areas")
    endif()
    if(_portable_desktop AND _quote STREQUAL "\"" AND _header MATCHES "^desktop/gtk/")
      list(APPEND _faults "${_file}: the portable shell includes \"${_header}\"")
    endif()
  endforeach()
endforeach()

if(_faults)
  list(JOIN _faults "\n  " _text)
  message(FATAL_ERROR "Include rules broken:\n  ${_text}")
endif()
list(LENGTH _files _count)
message(STATUS "Include rules hold in ${_count} files")
