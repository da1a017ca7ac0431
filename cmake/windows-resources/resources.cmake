# The resources every Windows executable carries (sorvane::windows_resources, linked into each program
# through sorvane::program_entry): the icon group 32512 made at build time from the project's icon images
# (launcher/frontend/icons, six 32-bit images of 16 to 256 pixels), the version block from project(VERSION),
# and the application manifest (common controls 6.0.0.0, long paths, Windows 10 and 11, per-monitor DPI).
enable_language(RC)
find_program(SORVANE_BUILD_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(SORVANE_BUILD_PYTHON python3 REQUIRED)

set(_here ${CMAKE_CURRENT_LIST_DIR})
set(_out ${CMAKE_BINARY_DIR}/generated/windows-resources)
set(_images)
foreach(_px 16 32 48 64 128 256)
  list(APPEND _images ${PROJECT_SOURCE_DIR}/launcher/frontend/icons/icon-${_px}.png)
endforeach()
set(SORVANE_ICON_FILE ${_out}/sorvane.ico)
set(SORVANE_MANIFEST_FILE ${_out}/sorvane.manifest)
if(SORVANE_VERSION_LABEL)
  set(SORVANE_VERSION_FLAGS VS_FF_PRERELEASE)
else()
  set(SORVANE_VERSION_FLAGS 0)
endif()
configure_file(${_here}/sorvane.manifest.in ${SORVANE_MANIFEST_FILE} @ONLY)
configure_file(${_here}/resources.rc.in ${_out}/resources.rc @ONLY)
add_custom_command(
  OUTPUT ${SORVANE_ICON_FILE}
  COMMAND ${SORVANE_BUILD_PYTHON} ${_here}/icon_images.py ${SORVANE_ICON_FILE} ${_images}
  DEPENDS ${_here}/icon_images.py ${_images}
  COMMENT "Making the executables' icon"
  VERBATIM)
set_source_files_properties(${_out}/resources.rc PROPERTIES
  OBJECT_DEPENDS "${SORVANE_ICON_FILE};${SORVANE_MANIFEST_FILE}")
add_library(windows_resources OBJECT ${_out}/resources.rc ${SORVANE_ICON_FILE})
add_library(sorvane::windows_resources ALIAS windows_resources)

if(SORVANE_TESTS)
  # The resources read back from the shipped programs (python3-pefile of the build machine's Python).
  add_test(NAME windows_resources
    COMMAND ${SORVANE_BUILD_PYTHON} ${_here}/check_resources.py ${SORVANE_APP_VERSION}
            ${PROJECT_SOURCE_DIR}/launcher/frontend/icons $<TARGET_FILE:sorvane-mods> $<TARGET_FILE:launcher-host>)
endif()
