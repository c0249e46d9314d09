// TestTime.h — the deadlines of the tests' own waits (a launched program's time limit, the jobs
// left at a test's end) grow with the build, as CTest's time limits do: a sanitizer build runs
// everything several times slower. A deadline only fails a test that is really stuck, so a slower
// build must not make it fire.
#pragma once

// `seconds` of an ordinary build, in this build's time (the factor is PZ_TEST_TIME_SCALE,
// tests/CMakeLists.txt).
double testSeconds(double seconds);
