// MultipartReader.h — reads a "multipart/form-data" body as it arrives, in chunks of any size, in
// bounded memory: the bytes of file parts go straight to a delegate (never held), the values of
// the other parts are kept up to a limit, and only a possible start of the next delimiter is held
// back between chunks.
//
// It reads what browsers and other clients send (RFC 7578 and RFC 2046): any number of parts,
// each "Content-Disposition: form-data; name=...; filename=..." with any other headers, a preamble
// before the first delimiter, transport padding after a delimiter, an epilogue after the closing
// one. A part is a file when its Content-Disposition has a file name; a part whose file name is
// empty (a file field left empty) is passed over.
//
//     MultipartReader reader(*MultipartReader::boundaryOf(contentType), &sink);
//     for (each chunk) if (!reader.feed(data, size)) break;   // reader.result() says why
//     if (reader.finish() != MultipartReader::Result::Ok) ... // incomplete or refused
//
// Failures: a header line over the limit, too many header lines or a body that is not multipart
// is Malformed; values of the other parts over their limit, or too many parts, is TooLarge; a
// delegate that refuses (answers false) is Refused. A body that ends before the closing delimiter
// is Malformed at finish(). After a failure every later feed() answers false and does nothing.
//
// One object reads one body on one thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::http {

struct MultipartPart {
    // The form field's name ("" when the part has none).
    std::string name;
    // The file name as the client gave it: the last component of what it sent ("C:\a\b.txt" and
    // "a/b.txt" give "b.txt"), the browsers' "%22" read back as a double quote; "filename*" wins
    // over "filename". None for a part that is not a file.
    std::optional<std::string> filename;
    // The part's Content-Type ("" when it has none).
    std::string contentType;
};

class MultipartReader {
public:
    enum class [[nodiscard]] Result{Ok, Malformed, TooLarge, Refused};

    struct Limits {
        // A header line of a part, without its line end.
        size_t maxHeaderLine = 16 * 1024;
        size_t maxHeaderLines = 64;
        // The values of every part that is not a file, together.
        size_t maxFieldBytes = 1024 * 1024;
        size_t maxParts = 1000;
    };

    // Where the bytes of file parts go. Each answer false refuses: the reading stops (Refused).
    class Delegate {
    public:
        virtual ~Delegate() = default;
        [[nodiscard]] virtual bool beginFile(const MultipartPart& part) = 0;
        [[nodiscard]] virtual bool fileData(const uint8_t* data, size_t size) = 0;
        [[nodiscard]] virtual bool endFile() = 0;
    };

    // The boundary of a Content-Type header value "multipart/form-data; boundary=B" (quoted or
    // not, other parameters around it); none when the type is not multipart or the boundary is
    // missing, empty, longer than 200 bytes or holds a control character.
    static std::optional<std::string> boundaryOf(std::string_view contentType);

    MultipartReader(std::string boundary, Delegate* delegate, Limits limits);
    MultipartReader(std::string boundary, Delegate* delegate)
        : MultipartReader(std::move(boundary), delegate, Limits{}) {}

    // Reads the next bytes of the body; false once the reading has failed.
    [[nodiscard]] bool feed(const uint8_t* data, size_t size);
    // The body has ended: Ok when the closing delimiter was read, else the failure (Malformed for
    // a body that stopped before it).
    [[nodiscard]] Result finish();
    Result result() const { return result_; }
    // Whether the closing delimiter has been read.
    bool isComplete() const { return state_ == State::Epilogue; }
    // The name and value of each part that is not a file, in order.
    const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }
    // Parts begun so far (files, fields and passed-over parts).
    size_t partCount() const { return parts_; }

private:
    enum class State { Preamble, AfterDelimiter, Headers, Body, Epilogue, Failed };
    enum class PartKind { Field, File, Skip };

    void fail(Result result);
    // Reads body-like bytes (the preamble or a part's contents) up to the next delimiter.
    void scan(const uint8_t*& p, size_t& n);
    void content(const uint8_t* p, size_t n);
    void delimiterFound();
    void afterDelimiter(const uint8_t*& p, size_t& n);
    void headers(const uint8_t*& p, size_t& n);
    void headerLine(std::string_view line);
    void beginPart();

    const std::string delimiter_;  // CR LF "--" boundary
    Delegate* delegate_;
    const Limits limits_;
    State state_ = State::Preamble;
    Result result_ = Result::Ok;
    // The end of the bytes read so far that may be the start of a delimiter.
    std::string hold_;
    // After a delimiter: "-" when the first dash of "--" was read, "\r" when a CR was.
    std::string after_;
    size_t padding_ = 0;
    std::string line_;
    size_t headerLines_ = 0;
    std::string disposition_;
    std::string contentType_;
    PartKind kind_ = PartKind::Skip;
    std::string fieldName_;
    std::string fieldValue_;
    size_t fieldBytes_ = 0;
    size_t parts_ = 0;
    std::vector<std::pair<std::string, std::string>> fields_;
};

}  // namespace platform::http
