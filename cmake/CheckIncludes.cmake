cmake_minimum_required(VERSION 3.25)
# Guards the one-way arrows between the source folders: a folder may include from itself and
# from the folders listed for it, never from a folder above it. Every quoted include is resolved
# to the file it names, the way the compiler finds it: beside the including file (bare and "../"
# includes), then below src/ ("app/units.h"), then, for a bare name found in neither place, in
# the folder of the tree that holds a file of that name (a bare name reaching another folder
# through an include path set in CMake). Run by CTest as layout_includes:
#   cmake -DSOURCE_DIR=<repo> -P cmake/CheckIncludes.cmake
#
# Folders are named by their path below the root: src/app, tools/synth, bench, tests/files.
set(_src_all src/fsio src/imaging src/analysis src/config src/files src/app src/synth
    src/measure src/camera src/database src/reports src/settings src/server src/cli src/ui)
set(_allowed_src/fsio     src/fsio)
set(_allowed_src/imaging  src/imaging)
set(_allowed_src/analysis src/analysis src/imaging)
set(_allowed_src/config   src/config src/fsio)
set(_allowed_src/files    src/files src/fsio src/imaging)
set(_allowed_src/app      src/app src/config src/files src/fsio src/imaging)
set(_allowed_src/synth    src/synth src/files src/fsio src/imaging)
set(_allowed_src/measure  src/measure src/app src/analysis src/config src/files src/fsio
    src/imaging)
foreach(_mid camera database reports settings server)
  set(_allowed_src/${_mid} src/${_mid} src/measure src/app src/analysis src/config src/files
      src/fsio src/imaging)
endforeach()
# The simulated camera renders its frames.
list(APPEND _allowed_src/camera src/synth)
# The daily backup exports rows of the measurement database.
list(APPEND _allowed_src/settings src/database)
# The windows sit on top of every model folder; the command-line tool too, but beside the
# windows, never on them.
set(_allowed_src/ui ${_src_all})
list(REMOVE_ITEM _allowed_src/ui src/cli)
set(_allowed_src/cli ${_src_all})
list(REMOVE_ITEM _allowed_src/cli src/ui)
# Developer tools use the program's folders and their own, never another tool's; benchmarks use
# the program's folders and the test fixtures, never a tool.
set(_tools_allowed ${_src_all})
set(_allowed_bench ${_src_all} bench tests)

# The folder of a file as the rules name it: src/<x>, tools/<x>, bench, tests, or the first
# folder below the root.
function(_include_folder path out)
  file(RELATIVE_PATH _rel ${SOURCE_DIR} ${path})
  string(REPLACE "/" ";" _parts "${_rel}")
  list(LENGTH _parts _n)
  list(GET _parts 0 _top)
  if(_n GREATER 2 AND (_top STREQUAL "src" OR _top STREQUAL "tools"))
    list(GET _parts 1 _second)
    set(${out} ${_top}/${_second} PARENT_SCOPE)
  elseif(_n GREATER 1)
    set(${out} ${_top} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# Every header of the tree by file name, for bare names found neither beside nor below src/.
file(GLOB_RECURSE _all_headers ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/tools/*.h
     ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/tests/*.h)

# The file an include names, or "" when it is outside the tree (a library's header).
function(_resolve_include file name out)
  get_filename_component(_dir ${file} DIRECTORY)
  get_filename_component(_beside ${name} ABSOLUTE BASE_DIR ${_dir})
  if(EXISTS ${_beside})
    set(${out} ${_beside} PARENT_SCOPE)
    return()
  endif()
  if(EXISTS ${SOURCE_DIR}/src/${name})
    set(${out} ${SOURCE_DIR}/src/${name} PARENT_SCOPE)
    return()
  endif()
  if(NOT name MATCHES "/")
    foreach(_h ${_all_headers})
      get_filename_component(_hn ${_h} NAME)
      if(_hn STREQUAL name)
        set(${out} ${_h} PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endif()
  # A header not written yet still names its folder.
  if(name MATCHES "^([a-z_]+)/" AND IS_DIRECTORY ${SOURCE_DIR}/src/${CMAKE_MATCH_1})
    set(${out} ${SOURCE_DIR}/src/${name} PARENT_SCOPE)
    return()
  endif()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(_faults "")
set(_unruled "")
file(GLOB_RECURSE _files ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/tools/*.h
     ${SOURCE_DIR}/tools/*.cpp ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/bench/*.cpp)
foreach(_f ${_files})
  _include_folder(${_f} _from)
  if(_from MATCHES "^tools/")
    set(_allowed ${_from} ${_tools_allowed})
  elseif(DEFINED _allowed_${_from})
    set(_allowed ${_allowed_${_from}})
  else()
    # A source folder without rules is a new folder: it has to be given its arrows here.
    if(NOT _from IN_LIST _unruled)
      list(APPEND _unruled ${_from})
      string(APPEND _faults "  ${_from}: no include rules for this folder\n")
    endif()
    continue()
  endif()
  file(STRINGS ${_f} _includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+\"")
  foreach(_line ${_includes})
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" _name "${_line}")
    _resolve_include(${_f} ${_name} _real)
    if(NOT _real)
      continue()
    endif()
    _include_folder(${_real} _to)
    list(FIND _allowed "${_to}" _at)
    if(_at EQUAL -1)
      file(RELATIVE_PATH _rel ${SOURCE_DIR} ${_f})
      string(APPEND _faults "  ${_rel}: ${_line} (${_from} -> ${_to})\n")
    endif()
  endforeach()
endforeach()

if(_faults)
  message(FATAL_ERROR "Includes against the folder arrows:\n${_faults}")
endif()
message(STATUS "Folder includes point one way")
