cmake_minimum_required(VERSION 3.25)
# Each rule of cmake/CheckIncludes.cmake shown failing: a small tree with one wrong include per
# case is checked and must be refused with that file named; the same tree without the wrong
# include must pass. Run by CTest as layout_includes_rules:
#   cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch> -P tests/layout/check_includes_test.cmake
set(_checker ${SOURCE_DIR}/cmake/CheckIncludes.cmake)

# A tree with a header in some folders of each kind the rules know.
function(_base_tree root)
  file(REMOVE_RECURSE ${root})
  foreach(_h src/imaging/plane.h src/app/workbench.h src/synth/synth_render.h src/ui/page.h
             src/cli/measure.h tools/synth/tool_only.h tools/manual/manual_page.h
             tests/files/fixture.h bench/bench_util.h)
    file(WRITE ${root}/${_h} "#pragma once\n")
  endforeach()
  file(WRITE ${root}/src/imaging/plane.cpp "#include \"imaging/plane.h\"\n")
  file(WRITE ${root}/src/camera/sim.cpp "#include \"synth/synth_render.h\"\n")
  file(WRITE ${root}/src/cli/main.cpp "#include \"cli/measure.h\"\n#include \"app/workbench.h\"\n")
  file(WRITE ${root}/tools/synth/main.cpp "#include \"tool_only.h\"\n#include \"synth/synth_render.h\"\n")
  file(WRITE ${root}/bench/bench_x.cpp "#include \"bench_util.h\"\n#include \"../tests/files/fixture.h\"\n")
endfunction()

function(_check root rc_var out_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${root} -P ${_checker}
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  set(${rc_var} ${_rc} PARENT_SCOPE)
  set(${out_var} "${_out}${_err}" PARENT_SCOPE)
endfunction()

set(_failures "")
set(_root ${WORK_DIR}/clean)
_base_tree(${_root})
_check(${_root} _rc _out)
if(NOT _rc EQUAL 0)
  string(APPEND _failures "a tree of allowed includes is refused:\n${_out}\n")
endif()

# case name | file | include line written into it
set(_cases
  "bare name reaching a folder above|src/imaging/bare.cpp|#include \"workbench.h\""
  "relative include reaching a folder above|src/imaging/up.cpp|#include \"../app/workbench.h\""
  "command line on the windows|src/cli/window.cpp|#include \"ui/page.h\""
  "shipped code on a tool|src/camera/tool.cpp|#include \"tool_only.h\""
  "tool on another tool|tools/synth/other.cpp|#include \"../manual/manual_page.h\""
  "benchmark on a tool|bench/bench_tool.cpp|#include \"../tools/synth/tool_only.h\""
  "folder without rules|src/newfolder/a.cpp|#include \"imaging/plane.h\"")
foreach(_case ${_cases})
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _name)
  list(GET _parts 1 _file)
  list(GET _parts 2 _line)
  set(_root ${WORK_DIR}/case)
  _base_tree(${_root})
  file(WRITE ${_root}/${_file} "${_line}\n")
  _check(${_root} _rc _out)
  get_filename_component(_folder ${_file} DIRECTORY)
  if(_rc EQUAL 0)
    string(APPEND _failures "${_name}: ${_file} passes\n")
  elseif(NOT _out MATCHES "${_folder}")
    string(APPEND _failures "${_name}: refused without naming ${_file}:\n${_out}\n")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})

if(_failures)
  message(FATAL_ERROR "${_failures}")
endif()
message(STATUS "Every include rule refuses its wrong include")
