# Build rules shared by every folder.
#
# Each library owns its include root: a folder `launcher/src/settings` is reached as "settings/..." only by
# the code that links `sorvane::launcher_settings`, so a lower layer cannot include a higher one. The roots
# are small folders in the build tree holding a link to the library's source folder.
#
# Nothing here drops a target quietly: a library or test folder without sources, or a name in LIBS that is
# not a target, stops the configuration.

# Fails unless every name is a target (an ALIAS such as sorvane::common, or an imported target).
function(sorvane_require_targets what)
  foreach(_lib IN LISTS ARGN)
    if(NOT TARGET ${_lib})
      message(FATAL_ERROR "${what}: `${_lib}` is not a target (link libraries by their sorvane:: names)")
    endif()
  endforeach()
endfunction()

# Fails when `dir` holds no .cpp file; otherwise sets `out` to the sorted list.
function(sorvane_sources out dir what)
  file(GLOB _sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _sources)
    message(FATAL_ERROR "${what}: ${dir} holds no .cpp file")
  endif()
  list(SORT _sources)
  set(${out} ${_sources} PARENT_SCOPE)
endfunction()

# sorvane_include_root(<target> <folder>...): makes each folder reachable from the target's own include root
# as "<folder name>/...", and only from it.
function(sorvane_include_root target)
  set(_root ${CMAKE_BINARY_DIR}/include/${target})
  file(MAKE_DIRECTORY ${_root})
  foreach(_dir IN LISTS ARGN)
    get_filename_component(_leaf ${_dir} NAME)
    set(_link ${_root}/${_leaf})
    if(IS_SYMLINK ${_link})
      file(READ_SYMLINK ${_link} _current)
    else()
      set(_current "")
    endif()
    if(NOT _current STREQUAL _dir)
      file(REMOVE ${_link})
      file(CREATE_LINK ${_dir} ${_link} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${_root})
endfunction()

# sorvane_library(<target> <folder> [INCLUDE_ROOT <dir>] [EXTRA_SOURCES <files>] LIBS <targets...>)
# A static library of every .cpp in the folder, also known as sorvane::<target>. Its headers are reached
# from its own root: INCLUDE_ROOT when given (common/include), otherwise the folder itself by its name.
function(sorvane_library name dir)
  cmake_parse_arguments(L "" "INCLUDE_ROOT" "LIBS;EXTRA_SOURCES;INCLUDES" ${ARGN})
  if(L_INCLUDES)
    message(FATAL_ERROR "sorvane_library(${name}): INCLUDES is gone; a library's headers are reached as "
                        "\"<folder>/...\" from its own include root (or name it with INCLUDE_ROOT)")
  endif()
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "sorvane_library(${name}): unknown arguments ${L_UNPARSED_ARGUMENTS}")
  endif()
  sorvane_sources(_sources ${dir} "sorvane_library(${name})")
  sorvane_require_targets("sorvane_library(${name})" ${L_LIBS})
  add_library(${name} STATIC ${_sources} ${L_EXTRA_SOURCES})
  add_library(sorvane::${name} ALIAS ${name})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
  if(L_INCLUDE_ROOT)
    target_include_directories(${name} PUBLIC ${L_INCLUDE_ROOT})
  else()
    sorvane_include_root(${name} ${dir})
  endif()
endfunction()

# sorvane_test(NAME <target> DIR <folder with *_test.cpp> LIBS <targets...> [DEFS <definitions...>])
# One GoogleTest executable per area; every .cpp in the folder joins it.
function(sorvane_test)
  cmake_parse_arguments(T "" "NAME;DIR" "LIBS;DEFS" ${ARGN})
  if(NOT SORVANE_TESTS)
    return()
  endif()
  if(T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "sorvane_test(${T_NAME}): unknown arguments ${T_UNPARSED_ARGUMENTS}")
  endif()
  sorvane_sources(_sources ${T_DIR} "sorvane_test(${T_NAME})")
  sorvane_require_targets("sorvane_test(${T_NAME})" ${T_LIBS})
  add_executable(${T_NAME} ${_sources})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} sorvane::test_support GTest::gtest GTest::gtest_main
                                          GTest::gmock)
  if(T_DEFS)
    target_compile_definitions(${T_NAME} PRIVATE ${T_DEFS})
  endif()
  if(TARGET windows_resources)
    # A suite runs with the manifest of the programs it tests (long paths, common controls, DPI).
    target_link_libraries(${T_NAME} PRIVATE $<TARGET_OBJECTS:windows_resources>)
    add_dependencies(${T_NAME} windows_resources)
  endif()
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(CMAKE_CROSSCOMPILING)
    # Under an emulator (Wine) each start costs a second or more: the suite runs as one test, whose
    # output names every failing case.
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_color=no)
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 900)
  else()
    # Each case's time limit is its test preset's (debug 300 s, sanitize 600 s): a guard against a hang,
    # long enough for the heaviest cases (the update fault table) under the sanitizers on a loaded machine.
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
