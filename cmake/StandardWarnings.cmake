include(GoogleTest OPTIONAL)
# Warnings for our own targets only; third-party headers stay quiet.
add_library(tarvo_warnings INTERFACE)
target_compile_options(tarvo_warnings INTERFACE -Wall -Wextra -Wshadow)
# g++ 12 reports impossible overlaps inside std::string copies at -O2 (a known
# false positive of -Wrestrict); it would fail warning-free code under -Werror.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(tarvo_warnings INTERFACE -Wno-restrict)
endif()
# Sanitizer instrumentation hides initialisations from g++'s flow analysis
# (std::regex and std::function then report "may be used uninitialized").
if(TARVO_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(tarvo_warnings INTERFACE -Wno-maybe-uninitialized)
endif()
if(TARVO_WERROR)
  target_compile_options(tarvo_warnings INTERFACE -Werror)
endif()

# Registers a GoogleTest executable built from the given sources. Its tests
# carry the label "unit", and the target tarvo_unit_tests builds them all:
# `cmake --workflow --preset unit` builds and runs the unit tests alone.
if(NOT TARGET tarvo_unit_tests)
  add_custom_target(tarvo_unit_tests)
endif()
function(tarvo_unit_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main tarvo_warnings)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS unit)
  add_dependencies(tarvo_unit_tests ${name})
endfunction()
