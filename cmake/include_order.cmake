# Checks the dependency direction of the tree's floors: a file in a floor may
# include files of its own floor and of the floors below it, never of one
# above. Run as a script:
#
#   cmake -DZT_SOURCE_DIR=<root> -DZT_LAYERS=<a|b|...> -P include_order.cmake
#
# ZT_LAYERS lists the floors bottom first; each is a top folder of the root.
# A file outside every floor (tests/, bench/, ...) counts as above them all.
# An include is resolved as the build resolves it: beside the including file,
# then from the root, from platform/ and from host/ (the include folders the
# build gives); one that resolves to no file of the tree (a system header, a
# generated file) is not checked.
#
# With -DZT_SELF_TEST=<dir> the script instead writes a small tree with known
# upward and downward includes into <dir> and fails unless it finds exactly
# the upward ones.

cmake_minimum_required(VERSION 3.25)

# The floor of Path (relative to Root): its rank in Layers, or the number of
# floors for a path outside them.
function(zt_floor_rank out root layers path)
  file(RELATIVE_PATH rel "${root}" "${path}")
  string(REGEX REPLACE "/.*" "" top "${rel}")
  list(FIND layers "${top}" rank)
  if(rank EQUAL -1)
    list(LENGTH layers rank)
  endif()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# The tree file an include names, or "" when it names none.
function(zt_resolve_include out root including name angled)
  get_filename_component(dir "${including}" DIRECTORY)
  set(bases "${root}" "${root}/platform" "${root}/host")
  if(NOT angled)
    list(PREPEND bases "${dir}")
  endif()
  foreach(base IN LISTS bases)
    set(candidate "${base}/${name}")
    cmake_path(NORMAL_PATH candidate)
    if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
      set(${out} "${candidate}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# The number of the first line of File that is Text. CMake lists split at
# ";", group at brackets and escape with backslashes, so those are blanked first.
function(zt_line_of out file text)
  file(READ "${file}" content)
  foreach(c ";" "[" "]" "\\")
    string(REPLACE "${c}" " " content "${content}")
    string(REPLACE "${c}" " " text "${text}")
  endforeach()
  string(REPLACE "\n" ";" lines "${content}")
  list(FIND lines "${text}" index)
  math(EXPR n "${index} + 1")
  set(${out} ${n} PARENT_SCOPE)
endfunction()

# Every upward include under Root, as "file:line: includes target" entries.
function(zt_upward_includes out root layers)
  set(found "")
  foreach(layer IN LISTS layers)
    file(GLOB_RECURSE files "${root}/${layer}/*.h" "${root}/${layer}/*.hpp" "${root}/${layer}/*.c"
         "${root}/${layer}/*.cpp")
    foreach(f IN LISTS files)
      zt_floor_rank(own "${root}" "${layers}" "${f}")
      set(include_re "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]")
      file(STRINGS "${f}" lines REGEX "${include_re}")
      foreach(line IN LISTS lines)
        string(REGEX MATCH "${include_re}" _ "${line}")
        set(name "${CMAKE_MATCH_2}")
        set(angled OFF)
        if(CMAKE_MATCH_1 STREQUAL "<")
          set(angled ON)
        endif()
        zt_resolve_include(target "${root}" "${f}" "${name}" ${angled})
        if(target STREQUAL "")
          continue()
        endif()
        zt_floor_rank(rank "${root}" "${layers}" "${target}")
        if(rank GREATER own)
          zt_line_of(n "${f}" "${line}")
          file(RELATIVE_PATH rel_f "${root}" "${f}")
          file(RELATIVE_PATH rel_t "${root}" "${target}")
          list(APPEND found "${rel_f}:${n}: includes ${rel_t}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE)
  return()
endif()

string(REPLACE "|" ";" ZT_LAYERS "${ZT_LAYERS}")
list(LENGTH ZT_LAYERS _layer_count)
if(_layer_count LESS 2)
  message(FATAL_ERROR "include_order: ZT_LAYERS must name the floors bottom first, e.g. a|b|c")
endif()

if(ZT_SELF_TEST)
  set(root "${ZT_SELF_TEST}")
  file(REMOVE_RECURSE "${root}")
  # file, then its text
  set(fixture
      "controls/b.h" "#include \"graphics/c.h\"\n"
      "graphics/a.cpp" "#include <vector>\n#include \"graphics/c.h\"\n#include \"controls/b.h\"\n"
      "graphics/c.h" "#pragma once\n  #  include \"../gui/d.h\"\n"
      "gui/d.h" "#include \"win/f.h\"\n"
      "platform/win/f.h" "#include \"types.h\"\n#include <runtime/g.h>\n"
      "platform/win/types.h" "\n"
      "runtime/g.h" "#include \"win/types.h\"\n#include \"generated_only.h\"\n"
      "host/lib/h.cpp" "#include \"lib/i.h\"\n#include \"controls/b.h\"\n"
      "host/lib/i.h" "\n"
      "core/j.cpp" "#include \"graphics/c.h\"\n#include \"tests/k.h\"\n"
      "tests/k.h" "#include \"host/lib/i.h\"\n")
  list(LENGTH fixture len)
  math(EXPR last "${len} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET fixture ${i} name)
    list(GET fixture ${j} text)
    file(WRITE "${root}/${name}" "${text}")
  endforeach()
  zt_upward_includes(found "${root}" "${ZT_LAYERS}")
  list(SORT found)
  set(want
      "core/j.cpp:2: includes tests/k.h"
      "graphics/a.cpp:3: includes controls/b.h"
      "graphics/c.h:2: includes gui/d.h"
      "platform/win/f.h:2: includes runtime/g.h")
  if(NOT found STREQUAL want)
    string(REPLACE ";" "\n  " found "${found}")
    string(REPLACE ";" "\n  " want "${want}")
    message(FATAL_ERROR "include_order: on the planted tree found\n  ${found}\nbut expected\n  ${want}")
  endif()
  message(STATUS "include_order: the planted upward includes are found, and only they")
  return()
endif()

zt_upward_includes(found "${ZT_SOURCE_DIR}" "${ZT_LAYERS}")
if(found)
  list(LENGTH found count)
  string(REPLACE ";" "\n  " found "${found}")
  string(REPLACE ";" " < " order "${ZT_LAYERS}")
  message(FATAL_ERROR "include_order: ${count} include(s) reach a floor above their own (${order}):\n  ${found}")
endif()
message(STATUS "include_order: no folder includes a folder above it")
