# pz_add_library(NAME DIR [DEPS ...]): one static library of every .cpp under src/DIR.
# The folder is globbed so that adding a class means adding its two files, nothing else.
function(pz_add_library name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp")
  add_library(${name} STATIC ${sources})
  # Headers are included by their path below src/: "platform/foundation/Value.h".
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# pz_add_test_suite(NAME DIR [DEPS ...]): one GoogleTest program of every .cpp under tests/DIR,
# each test registered with CTest on its own so that tests run in separate processes.
function(pz_add_test_suite name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE pz_test_support ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 120)
endfunction()
