// Fuzz target: whatever bytes it is given are unpacked as an EPUB book (a zip archive) through the
// safe writer and read as a package; hrefs of what was read are resolved against the book.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "viewers/engine/EpubReader.h"
#include "viewers/engine/EpubUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const fs::path work = fs::temp_directory_path() / ("pz-fuzz-epub-" + std::to_string(::getpid()));
    const fs::path input = work / "input.epub";
    const fs::path book = work / "book";
    std::error_code ec;
    fs::remove_all(book, ec);
    fs::create_directories(book);
    {
        std::ofstream f(input, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    EpubUtil::unpackBook(input.string(), book.string());
    EpubReader reader(book.string());
    reader.parser();
    for (const auto& [id, item] : reader.manifestItemDict()) (void)reader.resolveHref(item.href);
    for (const auto& ref : reader.guideList()) (void)reader.resolveHref(ref.href);
    fs::remove_all(work, ec);
    return 0;
}
