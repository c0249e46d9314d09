/*
 * Scales deadlines by a compile-time factor: at 3, 60 becomes 180.
 */
#include "TestTime.h"

#ifndef PZ_TEST_TIME_SCALE
#define PZ_TEST_TIME_SCALE 1
#endif

double testSeconds(double seconds) { return seconds * PZ_TEST_TIME_SCALE; }
