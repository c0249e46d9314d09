// URL names, formatting, naming and locale helpers of CommonUtil.
#include <fmt/format.h>
#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/text/DateUtil.h"
#include "Common/Utils/text/NSStringCategory.h"
#include "Common/Utils/text/StringUtil.h"
#include "Common/Utils/text/URLUtil.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/URLSession.h"

namespace {
// Derives names and types from URLs, turns sizes, dates and durations into text and back, and
// answers questions about language and region. The URL name getters share lastUrlComponent and
// fall back to unTitleName when no usable name remains; the header and MIME getters share
// responseFor, which does a blocking load. Durations go through split before they are printed, and
// both integer parsers go through scanInteger. Much of the rest passes straight to FileUtil,
// StringUtil or DateUtil, and the code keeps no state between calls.
constexpr const char* kLogClass = "CommonUtil";

// The last component of the URL's path, percent-unescaped; none when the path has no "/" or the
// component is empty. The query and fragment go first, and unescaping comes before the cut, so
// that an escaped "/" cannot smuggle a folder into the name.
std::optional<std::string> lastUrlComponent(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    std::string decoded = StringUtil::decodeString(path);
    if (decoded.empty()) decoded = path;  // not UTF-8 once unescaped: keep the escapes
    // A backslash ends a folder just as "/" does. For "/dir/a%2Fb.txt?v=1" the query is cut, the
    // rest decodes to "/dir/a/b.txt", and the name is "b.txt".
    size_t slash = decoded.find_last_of("/\\");
    if (slash == std::string::npos) return std::nullopt;
    std::string name = decoded.substr(slash + 1);
    if (name.empty()) return std::nullopt;
    return name;
}

// The duration split into whole days, hours, minutes and the seconds left; NaN and negative
// durations count as 0.
struct Parts {
    int64_t days, hours, minutes;
    double seconds;
};
Parts split(double total) {
    // Written as a negated test because NaN fails every comparison; "total <= 0" would let it
    // through.
    if (!(total > 0)) total = 0;
    // The cap also catches infinity. Casting a double that does not fit int64_t is undefined, so
    // it has to come before the casts below.
    total = std::min(total, 1e15);
    Parts p{};
    // Each step takes whole units off and hands on the remainder: 93784.5 gives 1 day and 7384.5
    // left, then 2 hours and 184.5 left, then 3 minutes and 4.5 seconds.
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

// A decimal integer at the start of the text (white space skipped, optional sign), saturating.
bool scanInteger(int64_t& value, const std::string& source) {
    size_t i = 0;
    while (i < source.size() && std::isspace(static_cast<unsigned char>(source[i]))) ++i;
    bool negative = false;
    if (i < source.size() && (source[i] == '+' || source[i] == '-')) negative = source[i++] == '-';
    // At least one digit must follow the sign, otherwise value is left untouched. Text after the
    // digits is ignored: "12abc" gives 12, while "-" and "" fail.
    if (i >= source.size() || !std::isdigit(static_cast<unsigned char>(source[i]))) return false;
    uint64_t magnitude = 0;
    // The negative range reaches one further than the positive one, so the limit depends on the
    // sign.
    const uint64_t limit =
        negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1 : uint64_t(std::numeric_limits<int64_t>::max());
    for (; i < source.size() && std::isdigit(static_cast<unsigned char>(source[i])); ++i) {
        uint64_t digit = uint64_t(source[i] - '0');
        // Comparing against the divided limit avoids computing a product that could overflow. Once
        // magnitude is at limit, further digits leave it there.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    // The magnitude of the smallest int64_t does not fit a positive int64_t, so that value is
    // returned directly instead of being negated.
    value = negative ? (magnitude == limit ? std::numeric_limits<int64_t>::min() : -int64_t(magnitude))
                     : int64_t(magnitude);
    return true;
}

bool containsIgnoringCase(const std::string& text, const std::string& part) {
    return StringUtil::rangeOfString(text, part, kCaseInsensitiveSearch).location != platform::Range::kNotFound;
}

}  // namespace

// ---- URL names and types ----

std::optional<std::string> CommonUtil::getEmailMimeType(const std::string& path) {
    return URLUtil::mimeTypeOfFile(path);
}

std::string CommonUtil::unTitleName() { return "Untitle"; }

std::string CommonUtil::getUrlFileName(const std::string& url) {
    auto name = lastUrlComponent(url);
    // The name comes from outside, so it must pass as a single path component before it is handed
    // out.
    return name && FileUtil::isSafeComponent(*name) ? *name : unTitleName();
}

std::string CommonUtil::getUrlFileNameNoExtension(const std::string& url) {
    auto name = lastUrlComponent(url);
    if (!name) return unTitleName();
    std::string base = NSStringCategory::trimWhiteAndIllegal(FileUtil::getFileNameNoExtension(*name));
    // Counted in UTF-16 units and after trimming, so stripped characters do not use up the 50. The
    // component check comes last because trimming and cutting can change what it has to judge.
    if (StringUtil::utf16Length(base) > 50) base = StringUtil::substringToIndex(base, 50);
    return FileUtil::isSafeComponent(base) ? base : unTitleName();
}

std::string CommonUtil::getUrlExtension(const std::string& url) { return FileUtil::getUrlExtension(url); }

namespace {
// Blocks the calling thread until the load ends, so it does not belong on a thread that draws the
// interface. The body and the error are dropped; a caller sees only whether a response came.
std::optional<platform::URLResponse> responseFor(const std::string& url) {
    auto target = URLUtil::urlWithStringPercentEscape(url);
    if (!target) return std::nullopt;
    std::optional<platform::URLResponse> result;
    platform::URLSession::shared().loadSynchronously(
        *target,
        [&result](auto, std::optional<platform::URLResponse> response, auto) { result = std::move(response); });
    return result;
}
}  // namespace

// Starts a load of its own, as getUrlAllHeaderFields does; asking for both the type and the
// headers loads the URL twice.
std::optional<std::string> CommonUtil::getUrlMimeType(const std::string& url) {
    auto response = responseFor(url);
    if (!response) return std::nullopt;
    for (const auto& [name, value] : response->headerFields) PZ_LOG(kLogClass, __func__, "{}: {}", name, value);
    return response->mimeType;
}

std::optional<std::map<std::string, std::string>> CommonUtil::getUrlAllHeaderFields(const std::string& url) {
    auto response = responseFor(url);
    if (!response) return std::nullopt;
    return response->headerFields;
}

// ---- Sizes, dates and durations ----

std::string CommonUtil::formattedFileSizeAll(uint64_t bytes) { return FileUtil::formatSize(bytes); }

std::string CommonUtil::formattedFileSize(uint64_t bytes) {
    return fmt::format("{:.2f} MB", double(bytes) / 1048576.0);
}

std::string CommonUtil::dateToString(const std::optional<platform::Date>& date) {
    if (!date) return {};
    return DateFormatter(DateFormatter::Style::Medium, DateFormatter::Style::Medium).stringFromDate(*date);
}

std::string CommonUtil::dateToString(const std::optional<platform::Date>& date, const std::string& format) {
    return date ? DateUtil::stringDateFromDate(*date, format) : std::string();
}

// The comparison is strict, and a date still to come gives a negative interval, so it does not
// count as elapsed for a limit of 0 or more.
bool CommonUtil::isMoreTime(platform::Date date, double seconds) {
    return platform::Date::now().timeIntervalSinceDate(date) > seconds;
}

// From one day on, minutes and seconds are dropped: 93784 gives "1 d 2 h " with its trailing
// space. Below that, zero minutes are shown only after hours: 7204 gives "2 h 0 m 4 s" and 45
// gives "45 s".
std::string CommonUtil::formattedTime(double seconds) {
    Parts p = split(seconds);
    if (p.days > 0) return fmt::format("{} d {} h ", p.days, p.hours);
    std::string out;
    if (p.hours > 0) out += fmt::format("{} h ", p.hours);
    if (p.minutes > 0) out += fmt::format("{} m ", p.minutes);
    else if (p.hours > 0) out += "0 m ";
    return out + wholeSeconds(p.seconds) + " s";
}

// The colon form shows minutes even when they are zero and does not pad with zeros: 45 gives
// "0:45" and 7204 gives "2:0:4".
std::string CommonUtil::formattedTime2(double seconds) {
    Parts p = split(seconds);
    if (p.days > 0) return fmt::format("{} d {}:", p.days, p.hours);
    std::string out;
    if (p.hours > 0) out += fmt::format("{}:", p.hours);
    out += p.minutes > 0 ? fmt::format("{}:", p.minutes) : std::string("0:");
    return out + wholeSeconds(p.seconds);
}

std::optional<platform::Date> CommonUtil::StringToTime(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    // Five units is the length of "mm:ss". The pattern below also wants a fraction, so "03:25" is
    // parsed as "03:25.00".
    std::string source = StringUtil::utf16Length(*text) == 5 ? *text + ".00" : *text;
    return DateUtil::stringToDate(source, "mm:ss.SSS");
}

bool CommonUtil::StringToTime(std::optional<platform::Date>& date, const std::string& source) {
    date = StringToTime(std::optional<std::string>(source));
    return true;
}

std::optional<platform::Date> CommonUtil::StringToDate(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return DateUtil::stringToDate(*text, DateUtil::kDateTimePattern);
}

bool CommonUtil::StringToLongLong(int64_t& value, const std::string& source) { return scanInteger(value, source); }

bool CommonUtil::StringToInteger(int64_t& value, const std::string& source) { return scanInteger(value, source); }

// ---- Names ----

std::string CommonUtil::convertLongNameToShort(const std::string& text, uint64_t len) {
    // len limits the kept part, not the result, which can be two units longer: "holiday.txt" with
    // 7 gives "holiday..".
    if (StringUtil::utf16Length(text) <= len) return text;
    return StringUtil::substringToIndex(text, len) + "..";
}

// Judges the text alone, without looking at the disk: "docs/" is a folder, while "docs" and a lone
// "/" are not.
bool CommonUtil::isFolderByName(const std::string& text) {
    return StringUtil::utf16Length(text) > 1 && text.back() == '/';
}

std::string CommonUtil::stringWithUUID() { return StringUtil::stringWithUUID(); }
std::string CommonUtil::getFileExtension(const std::string& path) { return FileUtil::getFileExtension(path); }
std::string CommonUtil::getFileName(const std::string& path) { return FileUtil::getFileName(path); }
std::string CommonUtil::getFileNameNoExtension(const std::string& path) {
    return FileUtil::getFileNameNoExtension(path);
}
std::string CommonUtil::getFileDirectory(const std::string& path) { return FileUtil::getFileDirectory(path); }
uint64_t CommonUtil::getFileSize(const std::string& path) { return FileUtil::getFileSize(path); }
std::optional<platform::Date> CommonUtil::getFileModDate(const std::string& path) {
    return FileUtil::getFileMidified(path);
}

// ---- Locale ----

std::string CommonUtil::getSystemLanguage() {
    auto languages = platform::Device::preferredLanguages();
    return languages.empty() || languages.front().empty() ? "en" : languages.front();
}

bool CommonUtil::isChinaAll() {
    std::string language = getSystemLanguage();
    // The whole tag has to equal one of these, letter case aside.
    for (const char* zh : {"zh", "zh-Hans", "zh-Hant"})
        if (::strcasecmp(language.c_str(), zh) == 0) return true;
    return false;
}

// Goes by the time zone's name, not by the language, so isChina accepts either sign alone.
bool CommonUtil::isChinaInner() {
    std::string zone = platform::Device::timeZoneName();
    return containsIgnoringCase(zone, "Shanghai") || containsIgnoringCase(zone, "Beijing") ||
           containsIgnoringCase(zone, "Asia/Harbin");
}

bool CommonUtil::isChina() { return isChinaAll() || isChinaInner(); }
