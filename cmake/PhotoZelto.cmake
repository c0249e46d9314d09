# pz_glob_sources(OUT ROOT DIR KIND): every .cpp under ROOT/DIR, less those under a folder inside DIR
# that is a library (or test program) of its own. A library may hold another in a subfolder (the
# engine of a subsystem beside its screens); the inner one is declared first, and an inner folder
# declared after the one around it is refused, so that no source is built into two libraries.
function(pz_glob_sources out root dir kind)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${root}/${dir}/*.cpp")
  get_property(claimed GLOBAL PROPERTY PZ_${kind}_DIRS)
  foreach(other ${claimed})
    string(FIND "${dir}/" "${other}/" at)
    if(at EQUAL 0)
      message(FATAL_ERROR "${dir} is declared after ${other}, the folder around it: declare the inner one first")
    endif()
    string(FIND "${other}/" "${dir}/" at)
    if(at EQUAL 0)
      list(FILTER sources EXCLUDE REGEX "^${root}/${other}/")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY PZ_${kind}_DIRS "${dir}")
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# pz_add_library(NAME DIR [PUBLIC DEPS ...] [PRIVATE DEPS ...]): one static library of every .cpp
# under src/DIR (less the folders inside it that are libraries of their own, see pz_glob_sources).
# The folder is globbed so that adding a class means adding its two files, nothing else.
# A dependency that a header of the library includes is PUBLIC: whoever includes that header needs
# it too. One that only the sources include is PRIVATE, so that it does not pass on to the libraries
# above (a static library's private dependencies are still linked into the program).
function(pz_add_library name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "PUBLIC;PRIVATE")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "pz_add_library(${name}): say PUBLIC or PRIVATE before ${arg_UNPARSED_ARGUMENTS}")
  endif()
  pz_glob_sources(sources "${PROJECT_SOURCE_DIR}/src" "${dir}" LIBRARY)
  add_library(${name} STATIC ${sources})
  # Headers are included by their path below src/: "platform/foundation/Value.h".
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
endfunction()

# pz_add_test_suite(NAME DIR [SLOW FILTER] [DEPS ...]): one GoogleTest program of every .cpp under
# tests/DIR, each test registered with CTest on its own so that tests run in separate processes.
# A test stops after 600 s: a backstop for one that hangs, never the bound a test holds the program
# to. Each test's own waits and deadlines say what it expects, and say why when it is not met; they
# grant the program many times what it takes on a quiet machine, and this limit is above their sum,
# since on a machine whose processors are all busy (CI's two shared cores, other work beside the
# suite) an end-to-end test that takes 20 s quiet took over 120 s. Those the GoogleTest filter SLOW
# names (a real browser driving the running program, which a loaded machine slows most: three times
# as long at a load of six per core as on a quiet machine) stop after 900 s, each of their own waits
# ending far sooner on what never comes. They run one at a time, counted as two processors: each is a browser and a program, and
# several at once would load the machine beyond what the other tests' fixed budgets allow.
# A program named in PZ_THREAD_TEST_SUITES (tests/CMakeLists.txt) has its tests labelled "threads",
# the set `make test-tsan` runs; its browser tests are left out of that set.
# Under a sanitizer every test runs several times slower, and its time limit grows with it
# (PZ_TEST_TIME_SCALE, tests/CMakeLists.txt).
# The program's files are compiled eight to a compiler run (a unity build): test files are small and
# each parses GoogleTest, GoogleMock and much of the standard library, which dominated a cold build.
# Test fixtures declared in a file's anonymous namespace are then not in the main file of the
# compiler run, which GCC warns about; the batch is one translation unit, so the warning is moot.
function(pz_add_test_suite name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "SLOW" "")
  pz_glob_sources(sources "${PROJECT_SOURCE_DIR}/tests" "${dir}" TEST)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  # Pictures and videos are decoded in the decode helper, which the tests' programs start.
  add_dependencies(${name} photozelto-decode)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  target_link_libraries(${name} PRIVATE pz_test_main pz_test_support ${arg_UNPARSED_ARGUMENTS} GTest::gtest
                        GTest::gmock)
  set(scale 1)
  if(PZ_TEST_TIME_SCALE)
    set(scale ${PZ_TEST_TIME_SCALE})
  endif()
  math(EXPR timeout "600 * ${scale}")
  math(EXPR slow_timeout "900 * ${scale}")
  set(props TIMEOUT ${timeout})
  if(name IN_LIST PZ_THREAD_TEST_SUITES)
    list(APPEND props LABELS threads)
  endif()
  if(arg_SLOW)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "-${arg_SLOW}"
                         PROPERTIES ${props})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "${arg_SLOW}"
                         PROPERTIES TIMEOUT ${slow_timeout} RESOURCE_LOCK browser PROCESSORS 2)
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ${props})
  endif()
endfunction()
