// Date.h — a point in time as seconds since 1970-01-01 00:00:00 UTC (fractions allowed). Thread-safe (a value).
#pragma once
#include <compare>

namespace platform {

class Date {
public:
    constexpr Date() = default;
    constexpr explicit Date(double secondsSince1970) : seconds_(secondsSince1970) {}

    // The wall clock's current time.
    static Date now();
    static constexpr Date dateWithTimeIntervalSince1970(double s) { return Date(s); }

    constexpr double timeIntervalSince1970() const { return seconds_; }
    constexpr double timeIntervalSinceDate(const Date& other) const { return seconds_ - other.seconds_; }
    constexpr Date dateByAddingTimeInterval(double s) const { return Date(seconds_ + s); }

    constexpr auto operator<=>(const Date&) const = default;

private:
    double seconds_ = 0;
};

}  // namespace platform
