// Fuzz target: the tar reader lists and extracts (whole and a chosen entry) whatever bytes it is given.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "PlacedLinks.h"
#include "archive/core/UTarManager.h"
#include "archive/core/ZipEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const fs::path work = fs::temp_directory_path() / ("pz-fuzz-tar-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const fs::path input = work / "input.tar";
    const fs::path out = work / "out";
    {
        // The enclosing block closes the stream, so every byte is flushed to the file before the
        // reader opens it by path.
        std::ofstream f(input, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto root = ZipEntry::rootEntry();
    UTarManager reader(input.string(), root, {}, std::nullopt);
    reader.listFiles();
    reader.unArchivePath(out.string());
    fuzzcheck::checkPlacedLinks(out);
    // A root with one child gives one pass and two or more give two, both into the same folder, so
    // the second extraction can meet what the first left there.
    for (const auto& entry : fuzzcheck::endsOf(*root)) reader.unArchivePath(entry, (out / "part").string());
    fuzzcheck::checkNothingBeside(work, {"input.tar", "out"});
    std::error_code ec;
    // Without this, the next input in the process would be checked together with leftovers of this
    // one.
    fs::remove_all(out, ec);
    return 0;
}
