// multipart_reader — an upload body as a client may send it. The input's first line is the
// request's Content-Type; the next byte chooses how the rest, the body, is cut into chunks. The
// body is read once whole and once in those chunks: both readings must agree on every file, field
// and result, since the server reads bodies in whatever pieces the network gives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/MultipartReader.h"

namespace {

using platform::http::MultipartPart;
using platform::http::MultipartReader;

struct Sink : MultipartReader::Delegate {
    std::vector<std::string> names;
    std::vector<std::string> files;
    bool beginFile(const MultipartPart& part) override {
        if (!part.filename || part.filename->empty()) __builtin_trap();
        names.push_back(*part.filename);
        files.emplace_back();
        // A name with "refuse" in it is refused, so refusals are read too.
        return part.filename->find("refuse") == std::string::npos;
    }
    bool fileData(const uint8_t* data, size_t size) override {
        if (files.empty() || size == 0) __builtin_trap();
        files.back().append(reinterpret_cast<const char*>(data), size);
        return true;
    }
    bool endFile() override { return true; }
};

struct Reading {
    Sink sink;
    MultipartReader::Result result;
    std::vector<std::pair<std::string, std::string>> fields;
};

Reading read(const std::string& boundary, std::string_view body, uint8_t cut) {
    MultipartReader::Limits limits;
    limits.maxHeaderLine = 256;
    limits.maxFieldBytes = 4096;
    limits.maxParts = 32;
    Reading r;
    MultipartReader reader(boundary, &r.sink, limits);
    size_t at = 0;
    unsigned step = cut;
    while (at < body.size()) {
        const size_t n = cut == 0 ? body.size() : std::min<size_t>(body.size() - at, step % 17 + 1);
        step = step * 31 + 7;
        if (!reader.feed(reinterpret_cast<const uint8_t*>(body.data() + at), n)) break;
        at += n;
    }
    r.result = reader.finish();
    r.fields = reader.fields();
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t newline = all.find('\n');
    if (newline == std::string_view::npos || newline + 1 >= all.size()) return 0;
    const auto boundary = MultipartReader::boundaryOf(all.substr(0, newline));
    if (!boundary) return 0;
    const uint8_t cut = static_cast<uint8_t>(all[newline + 1]);
    const std::string_view body = all.substr(newline + 2);

    const Reading whole = read(*boundary, body, 0);
    const Reading pieces = read(*boundary, body, cut == 0 ? 1 : cut);
    if (whole.result != pieces.result) __builtin_trap();
    if (whole.result == MultipartReader::Result::Ok &&
        (whole.sink.files != pieces.sink.files || whole.sink.names != pieces.sink.names ||
         whole.fields != pieces.fields))
        __builtin_trap();
    return 0;
}
