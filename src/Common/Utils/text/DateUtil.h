// DateUtil.h — dates to texts and back with fixed patterns, in the device's locale and (unless a
// time zone is named) its time zone; the texts of durations; whether a date lies far enough back.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"

// A formatter for one pattern or pair of styles, in the device's locale. Parsing is strict: the
// whole text must match the pattern.
class DateFormatter {
public:
    enum class Style { None, Short, Medium, Long, Full };

    // `pattern` in the platform's date-pattern syntax ("yyyy-MM-dd HH:mm:ss"); `timeZone` an Olson
    // name ("GMT", "Europe/Paris"), the device's when none.
    explicit DateFormatter(const std::string& pattern, std::optional<std::string> timeZone = std::nullopt);
    DateFormatter(Style dateStyle, Style timeStyle);

    // False when the pattern or time zone was refused; such a formatter answers "" and none.
    bool isValid() const { return format_ != nullptr; }
    std::string stringFromDate(platform::Date date) const;
    std::optional<platform::Date> dateFromString(const std::string& text) const;

private:
    std::shared_ptr<void> format_;  // UDateFormat
};

class DateUtil {
public:
    // Only the two instance operations below need an instance; every other one is class-level.
    DateUtil() = default;

    static constexpr const char* kDateTimePattern = "yyyy-MM-dd HH:mm:ss";
    static constexpr const char* kLongPattern = "dd MMM yyyy HH:mm:ss.SSS ZZZ";

    // ---- Parsing: none for text that does not match ----
    static std::optional<platform::Date> stringToDate(const std::string& text, const std::string& format,
                                                      const std::optional<std::string>& timezone);
    static std::optional<platform::Date> stringToDate(const std::string& text, const std::string& format);
    // "yyyy-MM-dd HH:mm:ss" in the device's time zone.
    static std::optional<platform::Date> stringToDate(const std::string& text);
    // "yyyy-MM-dd HH:mm:ss" in GMT.
    static std::optional<platform::Date> stringToDateGMT(const std::string& text);
    // Tries "yyyy-MM-dd'T'HH:mm:ssZ", "dd MMM yyyy HH:mm:ss Z", "yyyy-MM-dd'T'HH:mm:ss'Z'" in turn.
    static std::optional<platform::Date> parseDateString(const std::string& text);
    // With "dd MMM yyyy HH:mm:ss.SSS ZZZ".
    static std::optional<platform::Date> stringDateFromString(const std::string& text);
    // "mm:ss.SSS" ("03:25" is read as "03:25.00"); none when it does not parse.
    static std::optional<platform::Date> stringToTime(const std::optional<std::string>& text);
    // The same into `date`; always true.
    static bool stringToTime(std::optional<platform::Date>& date, const std::string& source);
    // "yyyy-MM-dd HH:mm:ss" in the device's time zone; none for none and when it does not parse.
    static std::optional<platform::Date> stringToDateTime(const std::optional<std::string>& text);

    // ---- Formatting ----
    // Short date and short time; "" for none.
    static std::string shortTimeString(const std::optional<platform::Date>& date);
    // Full date and full time; "" for none.
    static std::string fullTimeString(const std::optional<platform::Date>& date);
    static std::string stringDateFromDate(platform::Date date, const std::string& format);
    // With "dd MMM yyyy HH:mm:ss.SSS ZZZ".
    static std::string stringDateFromDate(platform::Date date);
    static DateFormatter stringDateFormatter();
    static DateFormatter stringDateFormatter(const std::string& format);
    // "h:m:s" without leading zeros ("0:5", "1:0:5"), seconds rounded ("0:60" for 59.6); a day or
    // more is written "<days> d " followed by the rest in the same form.
    static std::string formattedTime(double seconds);
    // Medium date and medium time of the device's locale; "" for none.
    static std::string dateToString(const std::optional<platform::Date>& date);
    // With the given pattern; "" for none.
    static std::string dateToString(const std::optional<platform::Date>& date, const std::string& format);
    // "1 h 2 m 5 s"; with a day or more only days and hours ("1 d 1 h ").
    static std::string formattedDurationInUnits(double seconds);
    // "1:15", "0:30", "1:0:5"; with a day or more "1 d 1:".
    static std::string formattedDurationAsClock(double seconds);

    // ---- Comparing ----
    // Whether `date` lies more than `seconds` before now.
    static bool isMoreTime(platform::Date date, double seconds);

    // ---- Instance operations ----
    // The formatter's text for the date.
    std::string stringForDate(platform::Date date, const DateFormatter& formatter) const;
    // Calls stringForDate through a bound call with now and a medium-date formatter and writes
    // "The result is: <text>" to the log.
    void dynamicMethod() const;
};
