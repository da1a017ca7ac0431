# Cross-building the Windows programs on Debian with MinGW-w64 (the posix thread model, so std::thread and
# std::mutex work) and running them under Wine. The libraries the build needs for Windows are in
# SORVANE_WINDOWS_DEPS (scripts/windows-deps builds them there).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)

if(NOT SORVANE_WINDOWS_DEPS)
  set(SORVANE_WINDOWS_DEPS ${CMAKE_CURRENT_LIST_DIR}/../build/windows-deps/prefix)
endif()
get_filename_component(SORVANE_WINDOWS_DEPS ${SORVANE_WINDOWS_DEPS} ABSOLUTE)
set(SORVANE_WINDOWS_DEPS ${SORVANE_WINDOWS_DEPS} CACHE PATH "Libraries built for Windows")

# Headers and libraries come from the MinGW system folder and the Windows dependencies only, never from
# the build machine's /usr.
set(CMAKE_FIND_ROOT_PATH /usr/${_triple} ${SORVANE_WINDOWS_DEPS})
set(CMAKE_PREFIX_PATH ${SORVANE_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained executable each: the C and C++ runtimes and winpthread linked in. In C++23 GCC 12's
# <typeinfo> defines type_info::operator== inline (constexpr) while the static libstdc++ of MinGW also
# carries its out-of-line copy (tinfo.o): every program that compares type_info (nlohmann-json, GoogleTest)
# would fail to link with a duplicate definition. The two are the same comparison, so the linker takes the
# first.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--allow-multiple-definition")

# Tests run their programs under Wine.
find_program(SORVANE_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${SORVANE_WINE})
