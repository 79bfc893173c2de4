# vestrim_test(NAME LIBS lib... SOURCES src...) builds one GoogleTest binary
# against the given engine libraries and registers its cases with CTest.
# Tests run from the source root so that fixtures and ../shared/corpus resolve
# the same way everywhere.
function(vestrim_test name)
  cmake_parse_arguments(arg "" "" "LIBS;SOURCES" ${ARGN})
  if(NOT VESTRIM_TESTS)
    return()
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VESTRIM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VESTRIM_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} DISCOVERY_TIMEOUT 60)
endfunction()
