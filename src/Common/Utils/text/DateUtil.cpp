/*
 * Converts dates to text and back through ICU, and splits durations into days, hours, minutes and
 * seconds for display. The date functions build a DateFormatter for the call, which opens an ICU
 * format in the device's locale, and then format or parse with it. A format that could not be
 * opened leaves the formatter empty, and its results are then an empty text or none. The duration
 * functions use no ICU and no locale, only arithmetic and printf-style output.
 */
#include "Common/Utils/text/DateUtil.h"

#include <fmt/format.h>
#include <unicode/udat.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "Common/Utils/text/StringUtil.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"

namespace {
constexpr const char* kLogClass = "DateUtil";

UDateFormatStyle icuStyle(DateFormatter::Style s) {
    switch (s) {
        case DateFormatter::Style::None:
            return UDAT_NONE;
        case DateFormatter::Style::Short:
            return UDAT_SHORT;
        case DateFormatter::Style::Medium:
            return UDAT_MEDIUM;
        case DateFormatter::Style::Long:
            return UDAT_LONG;
        case DateFormatter::Style::Full:
            return UDAT_FULL;
    }
    return UDAT_NONE;
}

// Opens the ICU format behind both constructors, or answers null when ICU reports a failure. Note
// the order of the first two parameters: time style before date style, as udat_open takes them. An
// empty time zone is passed as null, which makes ICU use its own default zone.
std::shared_ptr<void> openFormat(UDateFormatStyle timeStyle, UDateFormatStyle dateStyle, const std::u16string* pattern,
                                 const std::string& timeZone) {
    const std::string locale = platform::Device::localeIdentifier();
    const std::u16string tz = StringUtil::toUTF16(timeZone);
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat* f = udat_open(timeStyle, dateStyle, locale.c_str(), tz.empty() ? nullptr : tz.data(),
                               tz.empty() ? -1 : static_cast<int32_t>(tz.size()), pattern ? pattern->data() : nullptr,
                               pattern ? static_cast<int32_t>(pattern->size()) : -1, &status);
    if (U_FAILURE(status) || !f) {
        if (f) udat_close(f);
        return nullptr;
    }
    // Without this ICU would roll impossible fields over, reading 30 February as a day in March
    // instead of refusing it.
    udat_setLenient(f, false);
    // The pointer is held as void so that the header needs no ICU include; the deleter therefore
    // has to cast back before closing. Copies of a DateFormatter share this one ICU object.
    return std::shared_ptr<void>(f, [](void* p) { udat_close(static_cast<UDateFormat*>(p)); });
}
}  // namespace

DateFormatter::DateFormatter(const std::string& pattern, std::optional<std::string> timeZone) {
    const std::u16string p = StringUtil::toUTF16(pattern);
    // UDAT_PATTERN in both style positions tells ICU to take the pattern instead of a predefined
    // style.
    format_ = openFormat(UDAT_PATTERN, UDAT_PATTERN, &p, timeZone.value_or(platform::Device::timeZoneName()));
}

DateFormatter::DateFormatter(Style dateStyle, Style timeStyle) {
    // The styles change places here: the constructor takes the date first, openFormat the time
    // first.
    format_ = openFormat(icuStyle(timeStyle), icuStyle(dateStyle), nullptr, platform::Device::timeZoneName());
}

std::string DateFormatter::stringFromDate(platform::Date date) const {
    if (!format_) return {};
    auto* f = static_cast<UDateFormat*>(format_.get());
    // ICU counts milliseconds since 1970, platform::Date seconds; dateFromString divides by the
    // same 1000.
    const UDate ms = date.timeIntervalSince1970() * 1000.0;
    UErrorCode status = U_ZERO_ERROR;
    std::u16string out(64, u'\0');
    int32_t n = udat_format(f, ms, out.data(), static_cast<int32_t>(out.size()), nullptr, &status);
    // On overflow ICU returns the full length needed, so a second call with that length plus a
    // terminator fits. The status has to be reset first, because ICU functions do nothing when
    // handed a failure status.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        out.assign(static_cast<size_t>(n) + 1, u'\0');
        n = udat_format(f, ms, out.data(), static_cast<int32_t>(out.size()), nullptr, &status);
    }
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<size_t>(n));
    return StringUtil::toUTF8(out);
}

std::optional<platform::Date> DateFormatter::dateFromString(const std::string& text) const {
    if (!format_ || text.empty()) return std::nullopt;
    auto* f = static_cast<UDateFormat*>(format_.get());
    const std::u16string u = StringUtil::toUTF16(text);
    int32_t pos = 0;
    UErrorCode status = U_ZERO_ERROR;
    UDate ms = udat_parse(f, u.data(), static_cast<int32_t>(u.size()), &pos, &status);
    // ICU stops quietly at the first character it cannot use, so the end position must equal the
    // text length. With "yyyy-MM-dd HH:mm:ss", "2024-01-02 03:04:05x" stops at 19 of 20 units and
    // is refused.
    if (U_FAILURE(status) || pos != static_cast<int32_t>(u.size())) return std::nullopt;
    return platform::Date(ms / 1000.0);
}

std::optional<platform::Date> DateUtil::stringToDate(const std::string& text, const std::string& format,
                                                     const std::optional<std::string>& timezone) {
    return DateFormatter(format, timezone).dateFromString(text);
}

std::optional<platform::Date> DateUtil::stringToDate(const std::string& text, const std::string& format) {
    return stringToDate(text, format, std::nullopt);
}

std::optional<platform::Date> DateUtil::stringToDate(const std::string& text) {
    return stringToDate(text, kDateTimePattern);
}

std::optional<platform::Date> DateUtil::stringToDateGMT(const std::string& text) {
    return stringToDate(text, kDateTimePattern, std::string("GMT"));
}

std::optional<platform::Date> DateUtil::parseDateString(const std::string& text) {
    // The first pattern that matches the whole text wins; a text that fits none costs three
    // formatter constructions.
    for (const char* pattern : {"yyyy-MM-dd'T'HH:mm:ssZ", "dd MMM yyyy HH:mm:ss Z", "yyyy-MM-dd'T'HH:mm:ss'Z'"}) {
        if (auto d = stringToDate(text, pattern)) return d;
    }
    return std::nullopt;
}

std::optional<platform::Date> DateUtil::stringDateFromString(const std::string& text) {
    return stringToDate(text, kLongPattern);
}

std::string DateUtil::shortTimeString(const std::optional<platform::Date>& date) {
    if (!date) return {};
    return DateFormatter(DateFormatter::Style::Short, DateFormatter::Style::Short).stringFromDate(*date);
}

std::string DateUtil::fullTimeString(const std::optional<platform::Date>& date) {
    if (!date) return {};
    return DateFormatter(DateFormatter::Style::Full, DateFormatter::Style::Full).stringFromDate(*date);
}

std::string DateUtil::stringDateFromDate(platform::Date date, const std::string& format) {
    return DateFormatter(format).stringFromDate(date);
}

std::string DateUtil::stringDateFromDate(platform::Date date) { return stringDateFromDate(date, kLongPattern); }

DateFormatter DateUtil::stringDateFormatter() { return DateFormatter(kLongPattern); }

DateFormatter DateUtil::stringDateFormatter(const std::string& format) { return DateFormatter(format); }

std::string DateUtil::formattedTime(double seconds) {
    // Written as a negated comparison so that NaN, which fails every comparison, becomes 0 along
    // with negative values.
    if (!(seconds >= 0)) seconds = 0;
    std::string out;
    char buf[64];
    const long long whole = static_cast<long long>(seconds);
    if (whole >= 86400) {
        std::snprintf(buf, sizeof buf, "%lld d ", whole / 86400);
        out += buf;
        // Only whole days are taken off, so the fraction survives for the final rounding. For
        // 90065 this leaves 3665, and the result is "1 d 1:1:5".
        seconds -= static_cast<double>(whole / 86400 * 86400);
    }
    const long long rest = static_cast<long long>(seconds);
    const long long hours = rest / 3600;
    const long long minutes = (rest % 3600) / 60;
    if (hours > 0) {
        std::snprintf(buf, sizeof buf, "%lld:", hours);
        out += buf;
    }
    std::snprintf(buf, sizeof buf, "%lld:", minutes);
    out += buf;
    // The seconds keep their fraction and are rounded by the format, not carried into the minutes.
    std::snprintf(buf, sizeof buf, "%.f", seconds - static_cast<double>(hours * 3600 + minutes * 60));
    out += buf;
    return out;
}

// ---- Dates and durations as texts ----

namespace {

// The duration split into whole days, hours, minutes and the seconds left; NaN and negative
// durations count as 0.
struct DurationParts {
    int64_t days, hours, minutes;
    double seconds;
};
DurationParts splitDuration(double total) {
    if (!(total > 0)) total = 0;
    // The cap keeps the conversion of the day count to int64_t in range, even for infinity.
    total = std::min(total, 1e15);
    DurationParts p{};
    p.days = int64_t(total / 86400);
    double rest = total - double(p.days) * 86400;
    p.hours = int64_t(rest / 3600);
    rest -= double(p.hours) * 3600;
    p.minutes = int64_t(rest / 60);
    p.seconds = rest - double(p.minutes) * 60;
    return p;
}

// "%.f": whole seconds, rounded as printf rounds.
std::string wholeSeconds(double s) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", s);
    return buf;
}

}  // namespace

std::string DateUtil::dateToString(const std::optional<platform::Date>& date) {
    if (!date) return {};
    return DateFormatter(DateFormatter::Style::Medium, DateFormatter::Style::Medium).stringFromDate(*date);
}

std::string DateUtil::dateToString(const std::optional<platform::Date>& date, const std::string& format) {
    return date ? stringDateFromDate(*date, format) : std::string();
}

bool DateUtil::isMoreTime(platform::Date date, double seconds) {
    // The comparison is strict: a date exactly `seconds` old is not yet more. A date in the future
    // gives a negative difference, so it answers false for a limit of zero or above.
    return platform::Date::now().timeIntervalSinceDate(date) > seconds;
}

std::string DateUtil::formattedDurationInUnits(double seconds) {
    DurationParts p = splitDuration(seconds);
    // From one day on, minutes and seconds are dropped and the trailing blank stays: 90000 gives
    // "1 d 1 h ".
    if (p.days > 0) return fmt::format("{} d {} h ", p.days, p.hours);
    std::string out;
    if (p.hours > 0) out += fmt::format("{} h ", p.hours);
    // Zero minutes are written only between hours and seconds: 3605 gives "1 h 0 m 5 s", but 5
    // gives "5 s".
    if (p.minutes > 0) out += fmt::format("{} m ", p.minutes);
    else if (p.hours > 0) out += "0 m ";
    return out + wholeSeconds(p.seconds) + " s";
}

std::string DateUtil::formattedDurationAsClock(double seconds) {
    DurationParts p = splitDuration(seconds);
    if (p.days > 0) return fmt::format("{} d {}:", p.days, p.hours);
    std::string out;
    if (p.hours > 0) out += fmt::format("{}:", p.hours);
    // Minutes appear even when zero, so a short duration still reads as a clock: 30 gives "0:30".
    // Rounding comes after the split and does not carry, so 59.6 gives "0:60".
    out += p.minutes > 0 ? fmt::format("{}:", p.minutes) : std::string("0:");
    return out + wholeSeconds(p.seconds);
}

std::optional<platform::Date> DateUtil::stringToTime(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    // Five UTF-16 units are taken to be "mm:ss" without a fraction, which the pattern requires;
    // other lengths pass unchanged. The pattern names no day, so ICU fills in 1 January 1970, and
    // "03:25" becomes 3 minutes 25 seconds after that midnight in the device's time zone.
    std::string source = StringUtil::utf16Length(*text) == 5 ? *text + ".00" : *text;
    return stringToDate(source, "mm:ss.SSS");
}

bool DateUtil::stringToTime(std::optional<platform::Date>& date, const std::string& source) {
    // A failed parse overwrites `date` with none, so callers have to look there and not at the
    // return value.
    date = stringToTime(std::optional<std::string>(source));
    return true;
}

std::optional<platform::Date> DateUtil::stringToDateTime(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return stringToDate(*text, kDateTimePattern);
}

std::string DateUtil::stringForDate(platform::Date date, const DateFormatter& formatter) const {
    return formatter.stringFromDate(date);
}

void DateUtil::dynamicMethod() const {
    // The operation is looked up and called by reference, as a caller that knows it only by name would.
    const auto call = std::bind_front(&DateUtil::stringForDate, this);
    // The temporary formatter lives until the end of this full expression, which covers the call
    // that takes it by reference.
    const std::string result = std::invoke(call, platform::Date::now(),
                                           DateFormatter(DateFormatter::Style::Medium, DateFormatter::Style::None));
    PZ_LOG(kLogClass, __func__, "The result is: {}", result);
}
