/*
 * Converts between raw bytes and text in the charsets ICU ships, and remembers a charset for a
 * file path. A charset travels as a number: a process-wide registry turns names into values, and
 * the decoders turn a value back into a converter name, while UTF-8 has a path of its own without
 * a converter. Decoding is strict, so a sequence that does not fit gives no text, and the trial
 * functions rely on this to move on to the next candidate. The remembered names live in one
 * dictionary of the user defaults, changed under one mutex. A whole file is read with its
 * remembered charset first and goes to DetectorCharacter when that gives nothing.
 */
#include "Common/Utils/text/EncodingUtil.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/Bundle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unordered_map>

#include "Common/Utils/text/DetectorCharacter.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Memory.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Utf.h"

namespace {
constexpr const char* kLogClass = "EncodingUtil";

// Leaves the choice to detection: a path remembered with this name is treated by
// getCurrentFileEncoding as one with nothing remembered.
const char* const kAutomatic = "Automatic";
// The first converter in ICU's list has the value 256, the second 257. The start lies above
// kUTF8Encoding, so a position cannot be mistaken for it. Values depend on the order of ICU's
// list, which is why the history stores names and not values.
constexpr uint64_t kFirstRegisteredValue = 0x100;

// Every change of the history is a read-modify-write of one dictionary; one at a time.
platform::Mutex& historyMutex() {
    // Created once and not destroyed, so a thread still running while the process exits can lock
    // it.
    static auto* m = new platform::Mutex;
    return *m;
}

// Closes the converter on every way out, which the many early returns of the decoders depend on.
struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr openConverter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    // The pointer is owned before the status is looked at, so a converter that came with a failure
    // is closed too.
    ConverterPtr cnv(ucnv_open(name, &status));
    if (U_FAILURE(status)) return nullptr;
    return cnv;
}

// The converters ICU ships, by position: value = kFirstRegisteredValue + position (UTF-8 is 4).
class Registry {
public:
    static Registry& shared() {
        // Built at the first call, which opens ICU's converter list. It is left alive to the end
        // of the process, so references to names() stay good.
        static auto* r = new Registry;
        return *r;
    }

    const std::vector<std::string>& names() const { return names_; }

    // Value of a charset name; none when the converter does not know it.
    std::optional<uint64_t> valueOf(const std::string& name) {
        if (name.empty()) return std::nullopt;
        {
            // The lock covers only the lookup and is released before ICU opens a converter, so a
            // slow opening does not hold up other threads. Two threads may then work out the same
            // name; both get the same value, and emplace keeps the first entry.
            platform::MutexLock lock(mutex_);
            if (auto it = cache_.find(name); it != cache_.end()) return it->second;
        }
        // Stays empty for a name ICU cannot open. The empty answer is cached as well, so an
        // unknown name costs one attempt.
        std::optional<uint64_t> value;
        if (ConverterPtr cnv = openConverter(name.c_str())) {
            UErrorCode status = U_ZERO_ERROR;
            // Aliases meet here: "latin1" and "ISO-8859-1" open the same converter, whose
            // canonical name is the key of index_, so both get one value.
            const char* canonical = ucnv_getName(cnv.get(), &status);
            if (U_SUCCESS(status) && canonical) value = valueOfCanonical(canonical);
        }
        platform::MutexLock lock(mutex_);
        cache_.emplace(name, value);
        return value;
    }

    // The converter name of a value; none for values that stand for no converter.
    std::optional<std::string> converterName(uint64_t value) const {
        if (value == EncodingUtil::kUTF8Encoding) return std::string("UTF-8");
        // The first test has to come first, since the subtraction is unsigned and would wrap for a
        // smaller value. With 200 names the values 256 to 455 are good; 456 gives position 200 and
        // is refused.
        if (value < kFirstRegisteredValue || value - kFirstRegisteredValue >= names_.size()) return std::nullopt;
        return names_[value - kFirstRegisteredValue];
    }

    std::optional<uint64_t> valueOfCanonical(const std::string& canonical) const {
        // UTF-8 is in ICU's list as well, but its position is not used for its value. One charset
        // must not have two values, because the decoders choose the path without a converter by
        // comparing with kUTF8Encoding.
        if (canonical == "UTF-8") return EncodingUtil::kUTF8Encoding;
        auto it = index_.find(canonical);
        if (it == index_.end()) return std::nullopt;
        return kFirstRegisteredValue + it->second;
    }

private:
    Registry() {
        int32_t n = ucnv_countAvailable();
        for (int32_t i = 0; i < n; ++i) {
            const char* name = ucnv_getAvailableName(i);
            if (!name) continue;
            // The size before the name is added is the position the name is about to get, so this
            // line must stay ahead of the next. A skipped entry leaves no gap.
            index_.emplace(name, names_.size());
            names_.emplace_back(name);
        }
    }

    // names_ and index_ are filled in the constructor and only read afterwards, so they need no
    // lock; cache_ is what changes later.
    std::vector<std::string> names_;
    std::unordered_map<std::string, size_t> index_;
    platform::Mutex mutex_;
    std::unordered_map<std::string, std::optional<uint64_t>> cache_ PZ_GUARDED_BY(mutex_);
};

// Decodes with ICU into UTF-16 units, stopping at the first invalid or unmappable sequence.
std::optional<std::u16string> decodeUnitsWithConverter(const char* converterName, const uint8_t* bytes, size_t length) {
    ConverterPtr cnv = openConverter(converterName);
    if (!cnv) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // ICU's default is to put a substitution character for bad bytes and go on. Nearly every
    // charset would then seem to decode, and a trial would end at its first candidate.
    ucnv_setToUCallBack(cnv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;

    std::u16string out;
    // Room for one unit a byte and a little more, at least 64: 100 bytes get 116 units, 10 bytes
    // get 64. A charset that needs more is served by the doubling below.
    out.resize(std::max<size_t>(length + 16, 64));
    const char* source = reinterpret_cast<const char*>(bytes);
    const char* sourceLimit = source + length;
    size_t written = 0;
    for (;;) {
        UChar* target = reinterpret_cast<UChar*>(out.data()) + written;
        UChar* targetLimit = reinterpret_cast<UChar*>(out.data()) + out.size();
        // ICU functions return at once when handed a failure, so the overflow of the previous
        // round has to be cleared.
        status = U_ZERO_ERROR;
        // The flush flag is true because all the input is given at once; a sequence cut off at the
        // end is thus an error and not something to wait for. After an overflow, `source` stands
        // where the next round continues.
        ucnv_toUnicode(cnv.get(), &target, targetLimit, &source, sourceLimit, nullptr, true, &status);
        // Kept as a count and not as a pointer, since the resize below may move the storage.
        written = static_cast<size_t>(target - reinterpret_cast<UChar*>(out.data()));
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(out.size() * 2);
            continue;
        }
        if (U_FAILURE(status)) return std::nullopt;
        break;
    }
    out.resize(written);
    return out;
}

// Decodes with ICU straight into UTF-8 text, a piece at a time through a small buffer of UTF-16
// units that stays in the cache (a whole text's units, cleared first, then converted again, took
// twice the memory and most of the time), stopping at the first invalid or unmappable sequence or
// unpaired surrogate, and between pieces once the calling job is cancelled (none then).
std::optional<std::string> decodeWithConverter(const char* converterName, const uint8_t* bytes, size_t length) {
    const auto thread = platform::Thread::current();
    ConverterPtr cnv = openConverter(converterName);
    if (!cnv) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(cnv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;
    constexpr size_t kUnits = 32 * 1024;
    const auto units = std::make_unique_for_overwrite<char16_t[]>(kUnits);
    std::string out;
    // Most legacy texts take one or two UTF-8 bytes a byte; each piece needs three a unit of room.
    out.reserve(2 * length + 3 * kUnits);
    const char* source = reinterpret_cast<const char*>(bytes);
    const char* sourceLimit = source + length;
    size_t carried = 0;  // a lead surrogate whose trail comes with the next piece
    for (;;) {
        // Writes behind the surrogate held back from the previous piece, so that the pair stands
        // together again.
        UChar* target = reinterpret_cast<UChar*>(units.get()) + carried;
        status = U_ZERO_ERROR;
        ucnv_toUnicode(cnv.get(), &target, reinterpret_cast<UChar*>(units.get()) + kUnits, &source, sourceLimit,
                       nullptr, true, &status);
        // A full buffer is reported as a failure status too, but here it only means that more
        // units follow.
        if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) return std::nullopt;
        const bool more = status == U_BUFFER_OVERFLOW_ERROR;
        const size_t count = static_cast<size_t>(target - reinterpret_cast<UChar*>(units.get()));
        // A pair can be split by the end of the buffer, its lead in unit 32767 and its trail still
        // to come. The strict conversion would refuse the lead alone, so it waits for the next
        // piece. In the last piece nothing can follow, so a lead there is left in and makes the
        // text fail.
        carried = more && count > 0 && U16_IS_LEAD(units[count - 1]) ? 1 : 0;
        const size_t old = out.size();
        // Three bytes a unit is the most UTF-8 needs: a single unit takes up to three, and a
        // surrogate pair takes four for its two units. The string is cut back to the bytes written
        // right after.
        out.resize(old + 3 * (count - carried));
        const auto written =
            platform::Utf::convertUtf8Strict(std::u16string_view(units.get(), count - carried), out.data() + old);
        if (!written) return std::nullopt;
        out.resize(old + *written);
        // Done only after the conversion, which still reads the old first unit.
        if (carried) units[0] = units[count - 1];
        // Tested before the cancellation, so a text that is already complete is handed out even to
        // a cancelled job.
        if (!more) return out;
        if (thread->isCancelled()) return std::nullopt;
    }
}

// A name ICU does not know is tried as UTF-8, because that is the value
// convertStringToNSStringEncoding gives it. isKnownCharset tells the two cases apart.
std::optional<std::string> decodeNamed(const std::string& name, const uint8_t* bytes, size_t length) {
    return EncodingUtil::decode(bytes, length, EncodingUtil::convertStringToNSStringEncoding(name));
}

bool equalsIgnoringCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The bytes before the first NUL: "ab", NUL, "cd" with length 5 gives 2. Without a NUL the whole
// length counts, so the bytes need no terminator, and a null pointer gives 0.
size_t lengthToNul(const char* bytes, size_t length) {
    if (!bytes) return 0;
    const void* nul = std::memchr(bytes, '\0', length);
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - bytes) : length;
}

}  // namespace

// --- Remembered encodings ---

void EncodingUtil::saveFileEncoding(const std::string& path, const std::string& encoding) {
    platform::MutexLock lock(historyMutex());
    auto& defaults = platform::UserDefaults::standard();
    // The first save starts from an empty dictionary; a later save for the same path replaces its
    // entry.
    auto history = defaults.dictionaryForKey(kEncodingHistoryKey).value_or(platform::Value::Dictionary{});
    history[path] = encoding;
    defaults.setObject(platform::Value(std::move(history)), kEncodingHistoryKey);
    platform::UserDefaults::resetStandardUserDefaults();
}

std::optional<std::string> EncodingUtil::getFileEncoding(const std::string& path) {
    auto history = platform::UserDefaults::standard().dictionaryForKey(kEncodingHistoryKey);
    if (!history) return std::nullopt;
    auto it = history->find(path);
    // An entry that is not a string counts as nothing remembered.
    if (it == history->end() || !it->second.isString()) return std::nullopt;
    return *it->second.asString();
}

uint64_t EncodingUtil::getCurrentFileEncoding(const std::string& path) {
    auto name = getFileEncoding(path);
    // No entry, an empty name and "Automatic" all give kInvalidEncoding, which sends
    // getFileContent to detection. A name ICU does not know is different: it comes out as UTF-8.
    if (!name || name->empty() || *name == kAutomatic) return kInvalidEncoding;
    return convertStringToNSStringEncoding(name);
}

void EncodingUtil::removeFileEncoding(const std::string& path) {
    platform::MutexLock lock(historyMutex());
    auto& defaults = platform::UserDefaults::standard();
    auto history = defaults.dictionaryForKey(kEncodingHistoryKey);
    // Nothing is written back when the path had no entry.
    if (!history || history->erase(path) == 0) return;
    defaults.setObject(platform::Value(std::move(*history)), kEncodingHistoryKey);
    platform::UserDefaults::resetStandardUserDefaults();
}

// Sweeps the history, dropping the entries whose files no longer exist, and tells whether it
// dropped one. The defaults are written only in that case.
bool EncodingUtil::removeFileEncoding() {
    platform::MutexLock lock(historyMutex());
    auto& defaults = platform::UserDefaults::standard();
    auto history = defaults.dictionaryForKey(kEncodingHistoryKey);
    if (!history) return false;
    bool removed = false;
    for (auto it = history->begin(); it != history->end();) {
        if (!platform::FileStatus::exists(it->first)) {
            // Erasing makes the iterator invalid, so the loop goes on from the one erase returns
            // and advances by itself only past entries it keeps.
            it = history->erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (!removed) return false;
    defaults.setObject(platform::Value(std::move(*history)), kEncodingHistoryKey);
    platform::UserDefaults::resetStandardUserDefaults();
    return true;
}

std::optional<std::string> EncodingUtil::getFileContent(const std::string& path) {
    // The bytes are read into the string that becomes the text when they are UTF-8, so a large
    // text is held once and never copied; otherwise as detectorForData.
    // A job told to stop goes no further: not into the read, nor past it.
    const auto thread = platform::Thread::current();
    if (thread->isCancelled()) return std::nullopt;
    std::string bytes;
    auto fd = platform::FileDescriptor::openFile(path);
    // A file that cannot be opened or read gives an empty text and not none, so the caller can
    // tell it from a cancelled job.
    if (!fd || !fd.readUpTo(bytes, SIZE_MAX)) return std::string();
    if (thread->isCancelled()) return std::nullopt;
    uint64_t remembered = getCurrentFileEncoding(path);
    if (remembered != kInvalidEncoding) {
        // decodeTaking leaves the bytes alone when it fails, so the detection below still has the
        // whole file to work on.
        if (auto text = decodeTaking(bytes, remembered)) return text;
    }
    return DetectorCharacter::detectorForDataTaking(bytes);
}

// --- Names and values ---

uint64_t EncodingUtil::convertStringToNSStringEncoding(const std::optional<std::string>& name) {
    // The name the detector gives most texts needs no converter list: building that list opens
    // every converter ICU ships, which made the first text opened in the process wait for it.
    if (!name || *name == "UTF-8") return kUTF8Encoding;
    // An unknown name falls back to UTF-8 without a sign to the caller.
    return Registry::shared().valueOf(*name).value_or(kUTF8Encoding);
}

// The name other programs understand, not ICU's own: the MIME name when the converter has one,
// else the IANA name. None for a value without a converter or a converter with neither name.
std::optional<std::string> EncodingUtil::encodingForStringEncoding(uint64_t encoding) {
    auto converter = Registry::shared().converterName(encoding);
    if (!converter) return std::nullopt;
    for (const char* standard : {"MIME", "IANA"}) {
        UErrorCode status = U_ZERO_ERROR;
        const char* name = ucnv_getStandardName(converter->c_str(), standard, &status);
        if (U_SUCCESS(status) && name) return std::string(name);
    }
    return std::nullopt;
}

bool EncodingUtil::isKnownCharset(const std::string& name) { return Registry::shared().valueOf(name).has_value(); }

std::optional<std::string> EncodingUtil::getCharsetFromLCID(uint32_t lcid) {
    struct Group {
        const char* charset;
        std::vector<uint32_t> ids;
    };
    // A Windows language identifier picks the group that lists it: 1033 gives ISO-8859-1 and 1041
    // gives cp932. The group without a charset, such as 1066, gives none, while an identifier in
    // no group gives UTF-8.
    static const Group groups[] = {
        {"ISO-8859-1", {1027,  1030,  1031,  1033,  1034,  1035,  1036,  1039,  1040,  1043,  1044,  1046,  1053,
                        1057,  1069,  1078,  1080,  1086,  1089,  2055,  2057,  2058,  2060,  2064,  2067,  2068,
                        2070,  2077,  2110,  3079,  3081,  3082,  3084,  4103,  4105,  4106,  4108,  5127,  5129,
                        5130,  5132,  6153,  6154,  6156,  7177,  7178,  8201,  8202,  9225,  9226,  10249, 10250,
                        11273, 11274, 12297, 12298, 13321, 13322, 14346, 15370, 16394, 17418, 18442, 19466, 20490}},
        {"ISO-8859-2", {1029, 1038, 1045, 1048, 1050, 1051, 1052, 1060, 2074}},
        {"ISO-8859-6",
         {1025, 1056, 1065, 2049, 3073, 4097, 5121, 6145, 7169, 8193, 9217, 10241, 11265, 12289, 13313, 14337, 15361,
          16385}},
        {"ISO-8859-7", {1032}},
        {"ISO-8859-8", {1037}},
        {"ISO-8859-9", {1055, 1068, 1091}},
        {"ISO-8859-11", {1054}},
        {"ISO-8859-13", {1061, 1062, 1063}},
        {"cp1251", {1026, 1049, 1058, 1059, 1071, 1087, 1092, 2092, 2115, 3098}},
        {"cp932", {1041}},
        {"cp949", {1042}},
        {"BIG5", {1028, 3076, 5124}},
        {"GBK", {2052, 4100}},
        {nullptr, {1066, 1067, 1079, 1081, 1097, 1102, 1103, 1111}},
    };
    for (const auto& g : groups) {
        if (std::find(g.ids.begin(), g.ids.end(), lcid) != g.ids.end()) {
            if (!g.charset) return std::nullopt;
            return std::string(g.charset);
        }
    }
    return std::string("UTF-8");
}

uint64_t EncodingUtil::getEncodingFromLCID(uint32_t lcid) {
    // The identifiers without a charset end up as UTF-8 here, like those in no group.
    return convertStringToNSStringEncoding(getCharsetFromLCID(lcid).value_or("UTF-8"));
}

std::string EncodingUtil::getDefaultEncodingDescription(const std::string& name) {
    // The "FileBundle" tables, read here: the text helpers sit below the resources folder. A missing
    // bundle or key answers the key.
    auto bundle = platform::Bundle::named("FileBundle");
    auto text = [&bundle](const std::string& key, const std::string& table) {
        return bundle ? bundle->localizedStringForKey(key, {}, table) : key;
    };
    // Two lookups in a row: the charset name leads to a key, and the key to the display name in
    // the second table. As a missing entry gives back what was asked, "GBK" without a bundle
    // becomes "GBK(GBK)".
    std::string key = text(name, "WebEncodings");
    std::string display = text(key, "WebEncodingsName");
    return display + "(" + name + ")";
}

// --- Decoding ---

std::optional<std::string> EncodingUtil::decode(const uint8_t* bytes, size_t length, uint64_t encoding) {
    // A null pointer stands for no bytes, whatever length came with it.
    if (!bytes) length = 0;
    if (encoding == kUTF8Encoding) {
        // The common case needs no converter: validate and copy.
        if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
            bytes += 3;
            length -= 3;
        }
        if (!platform::Utf::isValidUtf8(std::string_view(reinterpret_cast<const char*>(bytes), length)))
            return std::nullopt;
        return std::string(reinterpret_cast<const char*>(bytes), length);
    }
    auto converter = Registry::shared().converterName(encoding);
    if (!converter) return std::nullopt;
    auto text = decodeWithConverter(converter->c_str(), bytes, length);
    // A byte-order mark of another charset has become these three UTF-8 bytes by now. FF FE 41 00
    // read as UTF-16LE gives EF BB BF 41, and the answer is "A".
    if (text && text->compare(0, 3, "\xEF\xBB\xBF") == 0) text->erase(0, 3);
    return text;
}

// Like decode, but a UTF-8 text takes over the storage of `bytes`, which is empty afterwards. On
// failure, and for the other charsets, `bytes` keeps its content.
std::optional<std::string> EncodingUtil::decodeTaking(std::string& bytes, uint64_t encoding) {
    if (encoding != kUTF8Encoding)
        return decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), encoding);
    const size_t bom = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    // Checked before the move, so that bytes which are not UTF-8 stay with the caller for another
    // try.
    if (!platform::Utf::isValidUtf8(std::string_view(bytes).substr(bom))) return std::nullopt;
    std::string text = std::move(bytes);
    // A moved-from string holds unspecified content; clearing it gives the caller a definite
    // state.
    bytes.clear();
    if (bom) text.erase(0, bom);
    return text;
}

std::optional<std::u16string> EncodingUtil::decodeText(const uint8_t* bytes, size_t length, uint64_t encoding) {
    if (!bytes) length = 0;
    if (encoding == kUTF8Encoding) {
        if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) bytes += 3, length -= 3;
        return platform::Utf::toUtf16(std::string_view(reinterpret_cast<const char*>(bytes), length));
    }
    auto converter = Registry::shared().converterName(encoding);
    if (!converter) return std::nullopt;
    auto units = decodeUnitsWithConverter(converter->c_str(), bytes, length);
    // Stopping at bad bytes does not by itself rule out unpaired surrogates in the result, so the
    // units are checked as well.
    if (!units || !platform::Utf::isValidUtf16(*units)) return std::nullopt;
    if (!units->empty() && (*units)[0] == u'\uFEFF') units->erase(0, 1);
    return units;
}

namespace {
// How much of a file is read at once when it is decoded whole: small enough that the chunk and its
// units stay in the cache and come from memory the process already has (larger blocks are fresh
// pages from the kernel on every call, each paid for once more).
constexpr size_t kReadChunk = 32 * 1024;

// A text read whole: room for the most units it can have, reserved once so that it is never copied
// as it grows; its pages are made present a few megabytes ahead of the text rather than all at
// once, since a text often has far fewer units than its file has bytes and pages made present for
// nothing stay in memory as long as the text does.
class GrowingText {
public:
    explicit GrowingText(size_t units) {
        out_.reserve(units);
        storage_ = out_.data();
    }
    void append(const char16_t* units, size_t count) {
        if (out_.data() != storage_) {  // it outgrew its room: the new storage is present up to its size
            storage_ = out_.data();
            present_ = out_.size();
        }
        const size_t end = out_.size() + count;
        // Taken only when the append passes the present pages and still fits. With room for
        // 3000000 units, a first append of 32768 makes 1081344 present, and the 34th append of
        // that size is the next to come here. An append that does not fit moves the storage, which
        // the next call notices above.
        if (end > present_ && end <= out_.capacity()) {
            const size_t upTo = std::min(out_.capacity(), end + kAhead);
            platform::makePagesPresent(storage_ + present_, (upTo - present_) * sizeof(char16_t));
            present_ = upTo;
        }
        out_.append(units, count);
    }
    // The reader may erase the mark at the head through this reference: erasing does not move the
    // storage, so storage_ and present_ stay true.
    std::u16string& text() { return out_; }

private:
    // Counted in units, so two megabytes.
    static constexpr size_t kAhead = 1024 * 1024;
    std::u16string out_;
    char16_t* storage_ = nullptr;
    size_t present_ = 0;  // units from the start of the storage whose pages are present
};
}  // namespace

std::optional<std::u16string> EncodingUtil::readFileText(const std::string& path, uint64_t encoding,
                                                         const std::function<bool()>& cancelled) {
    platform::FileDescriptor fd = platform::FileDescriptor::openFile(path);
    if (!fd) return std::nullopt;
    return readFileText(fd.get(), encoding, cancelled);
}

// Reads from the start wherever the descriptor stood, and leaves it open for its owner.
std::optional<std::u16string> EncodingUtil::readFileText(int fd, uint64_t encoding,
                                                         const std::function<bool()>& cancelled) {
    struct stat st;
    // A folder is refused, and so is a descriptor that cannot seek, such as a pipe.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || ::lseek(fd, 0, SEEK_SET) != 0) return std::nullopt;
    const bool utf8 = encoding == kUTF8Encoding;
    ConverterPtr cnv;
    if (!utf8) {
        auto converter = Registry::shared().converterName(encoding);
        if (!converter || !(cnv = openConverter(converter->c_str()))) return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setToUCallBack(cnv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        if (U_FAILURE(status)) return std::nullopt;
    }
    // A text never has more units than its file has bytes.
    GrowingText text(S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0);
    // The same string the appends fill, so the mark can be looked at and erased while reading goes
    // on.
    std::u16string& out = text.text();
    // Never cleared: only what a read or a conversion wrote is ever looked at.
    const auto buf = std::make_unique_for_overwrite<uint8_t[]>(kReadChunk + 4);
    // Neither path overruns this: UTF-8 gives at most one unit a byte, and a chunk with its
    // carried bytes is at most 32771 bytes, while the converter is told the limit.
    constexpr size_t kUnits = kReadChunk + 16;
    const auto units = std::make_unique_for_overwrite<char16_t[]>(kUnits);
    // At most three, since a UTF-8 sequence has at most four bytes; they fit in the spare room of
    // the buffer.
    size_t pending = 0;                     // bytes of a cut sequence carried to the next chunk (UTF-8)
    bool first = true, markChecked = utf8;  // UTF-8 drops its mark as bytes
    for (;;) {
        if (cancelled && cancelled()) return std::nullopt;
        ssize_t r = ::read(fd, buf.get() + pending, kReadChunk);
        // A read interrupted by a signal is repeated, after asking `cancelled` once more.
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return std::nullopt;
        // The end is a round of its own with no new bytes. It settles what was left open: carried
        // UTF-8 bytes are converted as they stand and refused, and the converter is told to flush.
        const bool end = r == 0;
        size_t n = pending + static_cast<size_t>(r);
        const uint8_t* bytes = buf.get();
        if (first && n >= 3 && utf8 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) bytes += 3, n -= 3;
        if (utf8) {
            const std::string_view chunk(reinterpret_cast<const char*>(bytes), n);
            // A chunk ending in E2 82, the first two bytes of a euro sign, is converted without
            // them; they move to the front of the buffer, and the AC of the next read lands behind
            // them.
            const size_t whole = end ? n : platform::Utf::wholeUtf8Prefix(chunk);
            // Converted into the small buffer, still in the cache, then appended: the text's own
            // storage is written once, never cleared first.
            const auto count = platform::Utf::convertUtf16Strict(chunk.substr(0, whole), units.get());
            if (!count) return std::nullopt;
            text.append(units.get(), *count);
            pending = n - whole;
            // The kept bytes may overlap their new place, which memmove allows and memcpy does
            // not.
            std::memmove(buf.get(), bytes + whole, pending);
        } else {
            const char* source = reinterpret_cast<const char*>(bytes);
            const char* sourceLimit = source + n;
            do {
                UChar* target = reinterpret_cast<UChar*>(units.get());
                UErrorCode status = U_ZERO_ERROR;
                // The converter itself remembers a sequence cut by the end of a chunk, so nothing
                // is carried by hand here. Flushing before the end would turn such a cut into an
                // error.
                ucnv_toUnicode(cnv.get(), &target, target + kUnits, &source, sourceLimit, nullptr, end, &status);
                if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) return std::nullopt;
                text.append(units.get(), static_cast<size_t>(target - reinterpret_cast<UChar*>(units.get())));
                // An overflow means that the unit buffer was full, so the same chunk goes on into
                // the emptied buffer; otherwise the chunk is used up.
                if (status != U_BUFFER_OVERFLOW_ERROR) break;
            } while (true);
            pending = 0;
        }
        first = false;
        // Waits for the first unit, since a chunk may yield none, and then looks once. A later
        // U+FEFF is part of the text and stays.
        if (!markChecked && !out.empty()) {
            markChecked = true;
            if (out[0] == u'\uFEFF') out.erase(0, 1);
        }
        if (end) break;
    }
    // `out` is a reference, so without the move the whole text would be copied into the answer.
    return std::move(out);
}

std::optional<std::vector<uint8_t>> EncodingUtil::encode(const std::string& text, uint64_t encoding) {
    if (encoding == kUTF8Encoding) {
        // Text that is not valid UTF-8 is refused and not written as it is. No byte-order mark is
        // added.
        if (!platform::Utf::isValidUtf8(text)) return std::nullopt;
        return std::vector<uint8_t>(text.begin(), text.end());
    }
    auto converter = Registry::shared().converterName(encoding);
    auto utf16 = platform::Utf::toUtf16(text);
    if (!converter || !utf16) return std::nullopt;
    ConverterPtr cnv = openConverter(converter->c_str());
    if (!cnv) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // A character the charset lacks stops the encoding: a euro sign into ISO-8859-1 gives none.
    // ICU's default would write a substitute, and the character would be lost unnoticed.
    ucnv_setFromUCallBack(cnv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;
    // Four bytes a unit and 16 to spare, so 10 units get 56 bytes; the loop doubles this when a
    // charset needs more.
    std::vector<uint8_t> out(utf16->size() * 4 + 16);
    const UChar* source = reinterpret_cast<const UChar*>(utf16->data());
    const UChar* sourceLimit = source + utf16->size();
    size_t written = 0;
    for (;;) {
        char* target = reinterpret_cast<char*>(out.data()) + written;
        char* targetLimit = reinterpret_cast<char*>(out.data()) + out.size();
        status = U_ZERO_ERROR;
        ucnv_fromUnicode(cnv.get(), &target, targetLimit, &source, sourceLimit, nullptr, true, &status);
        written = static_cast<size_t>(target - reinterpret_cast<char*>(out.data()));
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(out.size() * 2);
            continue;
        }
        if (U_FAILURE(status)) return std::nullopt;
        break;
    }
    out.resize(written);
    return out;
}

// --- Trial decoding ---

std::optional<std::string> EncodingUtil::detectWithCharsets(const std::vector<std::string>& names,
                                                            const std::vector<uint8_t>& data) {
    // The order of the names decides, as the first that decodes wins. A charset such as
    // ISO-8859-1, which gives every byte a character, hides all names behind it.
    for (const auto& name : names)
        if (auto text = decodeNamed(name, data.data(), data.size())) return text;
    return std::nullopt;
}

std::optional<std::string> EncodingUtil::detectWithCharsetsRetrunCharset(const std::vector<std::string>& names,
                                                                         const std::vector<uint8_t>& data) {
    // Decodes the whole data for each try and keeps only the name, so it agrees with
    // detectWithCharsets on which one wins.
    for (const auto& name : names)
        if (decodeNamed(name, data.data(), data.size())) return name;
    return std::nullopt;
}

std::optional<std::string> EncodingUtil::detectWithData(const std::vector<uint8_t>& data, std::string& outEncoding,
                                                        const std::vector<std::string>& charsets) {
    for (const auto& name : charsets) {
        if (auto text = decodeNamed(name, data.data(), data.size())) {
            // Set only on success; when no charset fits, the caller's string keeps what it held.
            outEncoding = name;
            return text;
        }
    }
    return std::nullopt;
}

std::optional<std::string> EncodingUtil::detectWithData(const std::vector<uint8_t>& data) {
    std::string ignored;
    return detectWithData(data, ignored);
}

std::optional<std::string> EncodingUtil::detectWithData(const std::vector<uint8_t>& data, std::string& outEncoding) {
    // The candidates come from the head of the data, but each must decode all of it, so one that
    // suits the head can still fail further on and make way for the next.
    auto candidates = DetectorCharacter::detectorDataEncoding(data);
    if (!candidates) return std::nullopt;
    return detectWithData(data, outEncoding, *candidates);
}

std::optional<std::string> EncodingUtil::detectWithCharsets(const std::vector<std::string>& names, const char* chars,
                                                            size_t length) {
    return detectWithCharsetsAndChar(names, chars, length);
}

std::optional<std::string> EncodingUtil::detectWithCharsetsAndChar(const std::vector<std::string>& names,
                                                                   const char* ch, size_t length) {
    size_t n = lengthToNul(ch, length);
    const auto* bytes = reinterpret_cast<const uint8_t*>(ch);
    for (const auto& name : names)
        if (auto text = decodeNamed(name, bytes, n)) return text;
    return std::nullopt;
}

std::optional<std::string> EncodingUtil::getCorrectCharset(const std::vector<std::string>& names,
                                                           const std::vector<uint8_t>& data) {
    for (const auto& name : names)
        if (decodeNamed(name, data.data(), data.size())) PZ_LOG(kLogClass, __func__, "decodes as {}", name);
    return std::nullopt;
}

// --- Lists ---

std::vector<EncodingItem> EncodingUtil::allAvailableStringEncodings() {
    std::vector<EncodingItem> items;
    const auto& names = Registry::shared().names();
    for (size_t i = 0; i < names.size(); ++i) {
        // Asked by name and not counted from the position, so that UTF-8 appears with its fixed
        // value.
        auto value = Registry::shared().valueOfCanonical(names[i]);
        if (!value) continue;
        // A converter with neither a MIME nor an IANA name is left out of the list.
        if (auto standard = encodingForStringEncoding(*value)) items.emplace_back(*value, *standard);
    }
    return items;
}

std::vector<EncodingItem> EncodingUtil::allAvailableStringEncodingsOrdered() {
    auto items = allAvailableStringEncodings();
    // Stable, so entries with the same display name keep ICU's order.
    std::stable_sort(items.begin(), items.end(),
                     [](const EncodingItem& a, const EncodingItem& b) { return a.localizedCompare(b) < 0; });
    return items;
}

// --- Language-based guess ---

std::string EncodingUtil::autoDetectEncoding(const std::vector<uint8_t>& data,
                                             std::vector<std::string>* backEncodings) {
    // With a UTF-8 mark there is nothing to guess, and `backEncodings` gets no entries.
    if (data.size() >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) return "UTF-8";
    std::vector<std::string> back;
    const std::string language = platform::Device::language();
    if (equalsIgnoringCase(language, "ja")) {
        back = {"UTF-8", "EUC-JP", "ISO-2022-JP"};
        // Added behind what the caller's list already holds, as at the end of the function.
        if (backEncodings) backEncodings->insert(backEncodings->end(), back.begin(), back.end());
        return "Shift_JIS";
    }
    struct ByLanguage {
        const char* language;
        std::vector<std::string> charsets;
    };
    static const ByLanguage table[] = {
        {"zh-Hans", {"GBK", "GB18030"}},
        {"zh-Hant", {"Big5", "Big5-HKSCS"}},
        {"ko", {"Korean"}},
        {"ru", {"Cyrillic1251"}},
        {"tr", {"Turkish"}},
        {"el", {"Greek7", "Greek1253"}},
        {"th", {"Thai"}},
        {"vi", {"Vietnamese"}},
    };
    // The language must match a whole entry, apart from case.
    for (const auto& entry : table)
        if (equalsIgnoringCase(language, entry.language)) back = entry.charsets;
    // The time zone is asked only when the language gave no charset. It is lowered first, because
    // the searched names are in small letters.
    if (back.empty()) {
        std::string zone = platform::Device::timeZoneName();
        zone = platform::Ascii::lowered(zone);
        if (zone.find("shanghai") != std::string::npos || zone.find("beijing") != std::string::npos ||
            zone.find("asia/harbin") != std::string::npos)
            back = {"GBK", "Big5"};
    }
    // These follow the regional charsets for every language but Japanese. For "ko" the answer is
    // UTF-8, with Korean, Macintosh, Windows-1252 and UTF-16LE to fall back on.
    back.insert(back.end(), {"Macintosh", "Windows-1252", "UTF-16LE"});
    if (backEncodings) backEncodings->insert(backEncodings->end(), back.begin(), back.end());
    return "UTF-8";
}

std::optional<std::string> EncodingUtil::autoDetectReturnString(const std::optional<std::vector<uint8_t>>& data,
                                                                std::string* outEncoding) {
    if (!data) return std::nullopt;
    std::vector<std::string> back;
    // The first guess leads and the fallbacks follow in their order. Data with a UTF-8 mark has
    // UTF-8 as its only candidate, so damaged bytes behind the mark give none.
    std::vector<std::string> names{autoDetectEncoding(*data, &back)};
    names.insert(names.end(), back.begin(), back.end());
    for (const auto& name : names) {
        if (auto text = decodeNamed(name, data->data(), data->size())) {
            if (outEncoding) *outEncoding = name;
            return text;
        }
    }
    return std::nullopt;
}
