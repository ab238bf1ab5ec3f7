# Build helpers shared by every folder.

# zt_sources(VAR DIR): the C++ sources below DIR, re-globbed when files come or go.
function(zt_sources var dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# One object library per subsystem folder; zorbi_system gathers them.
# A folder without sources yet gets no target.
set(ZT_SUBSYSTEMS "" CACHE INTERNAL "")
macro(zt_subsystem name)
  zt_sources(_zt_src ${CMAKE_SOURCE_DIR}/${name})
  if(_zt_src)
    add_library(zorbi_${name} OBJECT ${_zt_src})
    target_include_directories(zorbi_${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(zorbi_${name} PUBLIC zt_platform platform_vcl Threads::Threads ${ZT_LINK_${name}})
    foreach(dep ${ZT_SUBSYSTEMS})
      target_link_libraries(zorbi_${name} PUBLIC zorbi_${dep})
    endforeach()
    set(ZT_SUBSYSTEMS ${ZT_SUBSYSTEMS} ${name} CACHE INTERNAL "")
  endif()
endmacro()

# zt_exports(TARGET FILE): the shared library exports exactly the names in FILE
# (one per line); everything else, static archives included, stays local.
function(zt_exports target file)
  set(vs ${CMAKE_CURRENT_BINARY_DIR}/${target}.version)
  file(STRINGS ${file} names REGEX "^[A-Za-z_]")
  set(body "{\n  global:\n")
  foreach(n ${names})
    string(APPEND body "    ${n};\n")
  endforeach()
  string(APPEND body "  local: *;\n};\n")
  file(WRITE ${vs} "${body}")
  target_link_options(${target} PRIVATE -Wl,--version-script=${vs} -Wl,--exclude-libs,ALL)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${file})
endfunction()

# zt_loads_system(TARGET): TARGET loads the plug-in and the maker's libraries
# (and the glyph fonts they draw with) from its own folder when it runs, so it
# is built after them.
function(zt_loads_system target)
  foreach(t ZorbiTavik Ostrakit Glyvane glyph_fonts)
    if(TARGET ${t})
      add_dependencies(${target} ${t})
    endif()
  endforeach()
endfunction()

# Options of the test and benchmark programs. GCC 12 reports a false
# -Wrestrict inside <string> where a concatenation of a literal and a string
# is inlined; the tests and benchmarks build their messages that way.
set(ZT_TEST_COMPILE_OPTIONS "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND ZT_TEST_COMPILE_OPTIONS -Wno-restrict)
endif()

# zt_test(NAME LABEL SOURCES... LIBS ...): one GoogleTest program whose test
# cases CTest runs and reports one by one (each in a process of its own, so
# `ctest -N` lists them and `ctest -R` runs one), all labelled LABEL.
include(GoogleTest)
function(zt_test name label)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${ZT_TEST_COMPILE_OPTIONS})
  zt_loads_system(${name})
  # Each program gets a registry file of its own, never the user's; its tests
  # only read it (a test that writes keys uses a store of its own).
  gtest_discover_tests(${name}
    EXTRA_ARGS --gtest_brief=1
    WORKING_DIRECTORY ${ZT_BIN}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${label} ENVIRONMENT "ZT_REGISTRY=${CMAKE_BINARY_DIR}/test-registry-${name}.ini")
endfunction()
