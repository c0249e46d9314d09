/*
 * Turns the system clock's reading into fractional seconds for a Date.
 */
#include "platform/foundation/Date.h"

#include <chrono>

namespace platform {

Date Date::now() {
    using namespace std::chrono;
    return Date(duration<double>(system_clock::now().time_since_epoch()).count());
}

}  // namespace platform
