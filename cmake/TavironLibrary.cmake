# One static library per source folder. Sources are picked up from the folder so that a new
# topic file joins its library without touching the build files.
function(taviron_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB _hdr CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _src)
    add_library(taviron_${name} INTERFACE)
    target_include_directories(taviron_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(taviron_${name} INTERFACE ${ARG_DEPS})
  else()
    add_library(taviron_${name} STATIC ${_src} ${_hdr})
    target_include_directories(taviron_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(taviron_${name} PUBLIC ${ARG_DEPS})
  endif()
  add_library(taviron::${name} ALIAS taviron_${name})
endfunction()

# One GoogleTest program per test folder, run by CTest.
function(taviron_test_folder name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(test_${name} ${_src})
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${name} PRIVATE
    TAVIRON_SOURCE_DIR="${PROJECT_SOURCE_DIR}" TAVIRON_HOME_OUT="${TAVIRON_HOME_OUT}")
  set_target_properties(test_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
