# What the Windows build (cmake/mingw-w64.cmake) takes in place of the build machine's packages: the
# header-only nlohmann-json and fmt from the links scripts/windows-deps puts in SORVANE_WINDOWS_DEPS, and
# the Windows 10 API in its wide (UTF-16) form.
if(NOT SORVANE_WINDOWS_DEPS OR NOT EXISTS ${SORVANE_WINDOWS_DEPS}/include/nlohmann)
  message(FATAL_ERROR "The Windows libraries are missing from '${SORVANE_WINDOWS_DEPS}': run scripts/windows-deps")
endif()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${SORVANE_WINDOWS_DEPS}/include)
add_library(fmt::fmt INTERFACE IMPORTED GLOBAL)
set_target_properties(fmt::fmt PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${SORVANE_WINDOWS_DEPS}/include
  INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY)

add_compile_definitions(UNICODE _UNICODE NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
