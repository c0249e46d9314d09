/*
 * Splits a multipart body into parts with a state machine that works on whatever chunk feed() is
 * given. scan() runs through the preamble and part contents looking for the delimiter,
 * afterDelimiter() tells a closing one from one that opens a part, headers() gathers lines up to
 * an empty one, and beginPart() then decides whether the part's bytes go to the delegate, into a
 * field value or nowhere. Each step moves the caller's pointer and count past what it read. fail()
 * is the one way into the Failed state, which nothing leaves.
 */
#include "platform/http/MultipartReader.h"

#include <string.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/foundation/Ascii.h"
#include "platform/foundation/Blanks.h"
#include "platform/foundation/PercentCoding.h"

namespace platform::http {

namespace {

// With the four bytes put before it, a boundary this long makes a delimiter of 204 bytes, so
// scan() holds back at most 203 between chunks.
constexpr size_t kMaxBoundary = 200;
// Blanks after a delimiter are counted but not stored; the 1025th ends the reading as Malformed.
constexpr size_t kMaxPadding = 1024;

// The parameters of a header value "type; a=b; c=\"d; e\"": lower-cased names and their values,
// quotes removed. Inside quotes a backslash before a quote or a backslash stands for that
// character; any other backslash is kept (old browsers send Windows paths unescaped).
std::vector<std::pair<std::string, std::string>> parameters(std::string_view value, std::string* first) {
    // A repeated parameter gives several entries in the order sent: boundaryOf() takes the first,
    // beginPart() lets the last replace the others.
    std::vector<std::pair<std::string, std::string>> out;
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    };
    const size_t semicolon = value.find(';');
    if (first) *first = std::string(Blanks::trimmed(value.substr(0, semicolon), Blanks::kHttpWhitespace));
    if (semicolon == std::string_view::npos) return out;
    i = semicolon + 1;
    while (i < value.size()) {
        skipSpace();
        size_t nameStart = i;
        while (i < value.size() && value[i] != '=' && value[i] != ';') ++i;
        std::string name(Blanks::trimmed(value.substr(nameStart, i - nameStart), Blanks::kHttpWhitespace));
        name = Ascii::lowered(name);
        std::string v;
        if (i < value.size() && value[i] == '=') {
            ++i;
            skipSpace();
            if (i < value.size() && value[i] == '"') {
                ++i;
                while (i < value.size() && value[i] != '"') {
                    // C:\dir\f.txt keeps its backslashes, at which fileNameOf() later cuts. A
                    // quote that is never closed takes the rest of the value.
                    if (value[i] == '\\' && i + 1 < value.size() && (value[i + 1] == '"' || value[i + 1] == '\\')) ++i;
                    v += value[i++];
                }
                if (i < value.size()) ++i;  // the closing quote
                while (i < value.size() && value[i] != ';') ++i;
            } else {
                size_t start = i;
                while (i < value.size() && value[i] != ';') ++i;
                v = std::string(Blanks::trimmed(value.substr(start, i - start), Blanks::kHttpWhitespace));
            }
        }
        if (i < value.size() && value[i] == ';') ++i;
        if (!name.empty()) out.emplace_back(std::move(name), std::move(v));
    }
    return out;
}

// "UTF-8''a%20b" (RFC 8187) -> "a b"; none for another charset or bad escapes.
std::optional<std::string> extendedValue(std::string_view v) {
    // The text between the two quotes is a language tag and is ignored. When this answers none,
    // beginPart() falls back on the plain file name.
    const size_t q1 = v.find('\'');
    if (q1 == std::string_view::npos) return std::nullopt;
    const size_t q2 = v.find('\'', q1 + 1);
    if (q2 == std::string_view::npos || !Ascii::equalsIgnoringCase(v.substr(0, q1), "utf-8")) return std::nullopt;
    return PercentCoding::decodeComponent(v.substr(q2 + 1));
}

// The last component of a file name as a client sends it, "%22" read back as a double quote (the
// form-data encoding of browsers writes a quote in a file name that way).
std::string fileNameOf(std::string_view sent) {
    // A name that ends in a separator comes out empty, and beginPart() then passes the part over
    // like an empty file field.
    const size_t cut = sent.find_last_of("/\\");
    if (cut != std::string_view::npos) sent.remove_prefix(cut + 1);
    std::string name;
    for (size_t i = 0; i < sent.size(); ++i) {
        if (sent[i] == '%' && i + 2 < sent.size() && sent[i + 1] == '2' && sent[i + 2] == '2') {
            name += '"';
            i += 2;
        } else {
            name += sent[i];
        }
    }
    return name;
}

}  // namespace

// Any multipart subtype passes, not form-data alone. The first boundary parameter decides: if it
// is unusable the answer is none, even when another follows.
std::optional<std::string> MultipartReader::boundaryOf(std::string_view contentType) {
    std::string type;
    const auto params = parameters(contentType, &type);
    if (type.size() < 10 || !Ascii::equalsIgnoringCase(std::string_view(type).substr(0, 10), "multipart/"))
        return std::nullopt;
    for (const auto& [name, value] : params) {
        if (name != "boundary") continue;
        if (value.empty() || value.size() > kMaxBoundary) return std::nullopt;
        // Unsigned, because a byte from 0x80 up would be negative as a signed char and be refused
        // as below 0x20.
        for (unsigned char c : value)
            if (c < 0x20 || c == 0x7f) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

// Holding a line end from the start lets scan() match a body that opens with its delimiter: for
// boundary B that is CR LF --B, five bytes, of which two are held and --B brings the other three.
MultipartReader::MultipartReader(std::string boundary, Delegate* delegate, Limits limits)
    : delimiter_("\r\n--" + boundary), delegate_(delegate), limits_(limits) {
    // The first delimiter may stand at the very start of the body, with no line end before it.
    hold_ = "\r\n";
    // scan() counts on the delimiter having a single CR, at its start. With an unusable boundary
    // the object is failed from the outset and feed() answers false.
    if (boundary.empty() || boundary.find_first_of("\r\n") != std::string::npos) fail(Result::Malformed);
}

// The first failure stays. Fields already finished remain in fields_, and a file that was begun
// gets no endFile() call, so the delegate must settle an unfinished file itself.
void MultipartReader::fail(Result result) {
    if (state_ == State::Failed) return;
    state_ = State::Failed;
    result_ = result;
    hold_.clear();
    line_.clear();
    fieldValue_.clear();
}

bool MultipartReader::feed(const uint8_t* data, size_t size) {
    const uint8_t* p = data;
    size_t n = size;
    // One chunk may hold several parts or end inside any of them. Each step consumes at least a
    // byte or fails, so the loop ends.
    while (n > 0) {
        switch (state_) {
            case State::Preamble:
            case State::Body:
                scan(p, n);
                break;
            case State::AfterDelimiter:
                afterDelimiter(p, n);
                break;
            case State::Headers:
                headers(p, n);
                break;
            case State::Epilogue:
                return true;  // whatever follows the closing delimiter is not read
            case State::Failed:
                return false;
        }
    }
    return state_ != State::Failed;
}

MultipartReader::Result MultipartReader::finish() {
    if (state_ == State::Failed) return result_;
    if (state_ != State::Epilogue) fail(Result::Malformed);
    return result_;
}

// The delimiter is CR LF "--" boundary, and a boundary holds no CR: a delimiter can only start at
// a CR, so whatever is held back is the part after the last CR, and only when it begins one.
void MultipartReader::scan(const uint8_t*& p, size_t& n) {
    const size_t d = delimiter_.size();
    // The last chunk ended in a possible start of the delimiter: only the missing bytes are
    // compared. A short chunk that agrees so far joins hold_, and the question waits for the next
    // one.
    if (!hold_.empty()) {
        const size_t need = d - hold_.size();
        const size_t k = std::min(need, n);
        if (std::memcmp(p, delimiter_.data() + hold_.size(), k) == 0) {
            p += k;
            n -= k;
            if (k == need) {
                hold_.clear();
                delimiterFound();
            } else {
                hold_.append(reinterpret_cast<const char*>(p - k), k);
            }
            return;
        }
        // Not a delimiter after all: the held bytes are content.
        const std::string held = std::move(hold_);
        hold_.clear();
        // The chunk itself is still untouched, so the search below starts at its first byte and
        // finds a delimiter that begins there.
        content(reinterpret_cast<const uint8_t*>(held.data()), held.size());
        if (state_ == State::Failed) return;
    }
    if (const void* hit = ::memmem(p, n, delimiter_.data(), d)) {
        const size_t at = static_cast<size_t>(static_cast<const uint8_t*>(hit) - p);
        content(p, at);
        p += at + d;
        n -= at + d;
        if (state_ != State::Failed) delimiterFound();
        return;
    }
    size_t keep = 0;
    // A whole delimiter was ruled out above, so an unfinished one has at most d - 1 bytes. With
    // boundary B (d = 5) and a chunk ending in x CR LF -, the last three bytes match and keep is
    // 3.
    const size_t look = std::min(n, d - 1);
    if (const void* cr = ::memrchr(p + n - look, '\r', look)) {
        const size_t at = static_cast<size_t>(static_cast<const uint8_t*>(cr) - p);
        if (std::memcmp(p + at, delimiter_.data(), n - at) == 0) keep = n - at;
    }
    content(p, n - keep);
    if (state_ != State::Failed) hold_.assign(reinterpret_cast<const char*>(p + n - keep), keep);
    p += n;
    n = 0;
}

void MultipartReader::content(const uint8_t* p, size_t n) {
    if (n == 0 || state_ != State::Body) return;  // the preamble is not read
    switch (kind_) {
        case PartKind::File:
            if (!delegate_ || !delegate_->fileData(p, n)) fail(Result::Refused);
            break;
        case PartKind::Field:
            // Never reset between parts: with the default limit of 1 MiB, two values of 600 KiB
            // fail in the second. Checking before the append keeps the stored values within the
            // limit.
            fieldBytes_ += n;
            if (fieldBytes_ > limits_.maxFieldBytes) {
                fail(Result::TooLarge);
                return;
            }
            fieldValue_.append(reinterpret_cast<const char*>(p), n);
            break;
        case PartKind::Skip:
            break;
    }
}

// Closes the part being read; after the preamble there is none. A field enters fields_ only here,
// so one cut off by the end of the body is not listed.
void MultipartReader::delimiterFound() {
    if (state_ == State::Body) {
        if (kind_ == PartKind::File) {
            if (!delegate_ || !delegate_->endFile()) {
                fail(Result::Refused);
                return;
            }
        } else if (kind_ == PartKind::Field) {
            fields_.emplace_back(std::move(fieldName_), std::move(fieldValue_));
            fieldName_.clear();
            fieldValue_.clear();
        }
    }
    state_ = State::AfterDelimiter;
    after_.clear();
    padding_ = 0;
}

// Goes byte by byte, with after_ keeping the first half of a two-byte ending that chunks may
// split. Blanks may come before the line end but not before the closing dashes. With boundary B, a
// content line that starts with --Bx fails the reading rather than pass as content.
void MultipartReader::afterDelimiter(const uint8_t*& p, size_t& n) {
    while (n > 0 && state_ == State::AfterDelimiter) {
        const char c = static_cast<char>(*p++);
        --n;
        if (after_ == "-") {
            if (c != '-') return fail(Result::Malformed);
            state_ = State::Epilogue;
        } else if (after_ == "\r") {
            if (c != '\n') return fail(Result::Malformed);
            state_ = State::Headers;
        } else if (c == '-' && padding_ == 0) {
            after_ = "-";
        } else if (c == ' ' || c == '\t') {
            if (++padding_ > kMaxPadding) return fail(Result::Malformed);
        } else if (c == '\r') {
            after_ = "\r";
        } else if (c == '\n') {
            state_ = State::Headers;
        } else {
            return fail(Result::Malformed);
        }
    }
    if (state_ == State::Headers) {
        // Cleared for each part, so that one without these headers does not inherit those of the
        // part before.
        line_.clear();
        headerLines_ = 0;
        disposition_.clear();
        contentType_.clear();
    }
}

void MultipartReader::headers(const uint8_t*& p, size_t& n) {
    const void* lf = std::memchr(p, '\n', n);
    const size_t take = lf ? static_cast<size_t>(static_cast<const uint8_t*>(lf) - p) : n;
    // The limit counts the line without its line end (a CR before the LF may still come).
    if (line_.size() + take > limits_.maxHeaderLine + 1) return fail(Result::Malformed);
    line_.append(reinterpret_cast<const char*>(p), take);
    p += take;
    n -= take;
    if (!lf) return;
    ++p;
    --n;
    std::string_view line = line_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The check above leaves room for a CR; with the default limit, a line of 16385 bytes that has
    // none is caught here.
    if (line.size() > limits_.maxHeaderLine) return fail(Result::Malformed);
    if (line.empty()) {
        line_.clear();
        beginPart();
        return;
    }
    if (++headerLines_ > limits_.maxHeaderLines) return fail(Result::Malformed);
    headerLine(line);
    line_.clear();
}

void MultipartReader::headerLine(std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;  // not a header: passed over
    const std::string_view name = Blanks::trimmed(line.substr(0, colon), Blanks::kHttpWhitespace);
    const std::string_view value = Blanks::trimmed(line.substr(colon + 1), Blanks::kHttpWhitespace);
    if (Ascii::equalsIgnoringCase(name, "Content-Disposition")) disposition_ = std::string(value);
    else if (Ascii::equalsIgnoringCase(name, "Content-Type")) contentType_ = std::string(value);
}

void MultipartReader::beginPart() {
    // Counted before the check, so partCount() includes the part that went over the limit.
    if (++parts_ > limits_.maxParts) return fail(Result::TooLarge);
    MultipartPart part;
    part.contentType = contentType_;
    std::optional<std::string> plain, extended;
    for (const auto& [name, value] : parameters(disposition_, nullptr)) {
        if (name == "name") part.name = value;
        else if (name == "filename") plain = value;
        else if (name == "filename*") extended = extendedValue(value);
    }
    // The extended form wins in whatever order the two came. It is cut after decoding, so
    // UTF-8''x%2Fa.txt gives a.txt.
    if (extended) part.filename = fileNameOf(*extended);
    else if (plain) part.filename = fileNameOf(*plain);
    // Set before beginFile() is asked: set afterwards, it would overwrite the Failed state of a
    // refusal.
    state_ = State::Body;
    if (!part.filename) {
        kind_ = PartKind::Field;
        fieldName_ = part.name;
        fieldValue_.clear();
    } else if (part.filename->empty()) {
        kind_ = PartKind::Skip;
    } else {
        kind_ = PartKind::File;
        if (!delegate_ || !delegate_->beginFile(part)) fail(Result::Refused);
    }
}

}  // namespace platform::http
