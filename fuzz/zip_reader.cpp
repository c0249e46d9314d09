// Fuzz target: the zip reader lists, asks about passwords and extracts whatever bytes it is given.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "PlacedLinks.h"
#include "archive/core/UZipArchive.h"
#include "archive/core/ZipEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    // Made once per process and kept between inputs; the process id keeps fuzzers running side by
    // side out of each other's folders.
    static const fs::path work = fs::temp_directory_path() / ("pz-fuzz-zip-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const fs::path input = work / "input.zip";
    const fs::path out = work / "out";
    {
        std::ofstream f(input, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto root = ZipEntry::rootEntry();
    // A fixed password is given here, where the tar target passes std::nullopt, so the reader
    // holds one while it lists and extracts.
    UZipArchive reader(input.string(), root, {}, std::string("secret"));
    reader.listFiles();
    // The answer is dropped: the call is made only to run its code on these bytes.
    reader.isEncrypted();
    reader.unArchivePath(out.string());
    fuzzcheck::checkPlacedLinks(out);
    for (const auto& entry : fuzzcheck::endsOf(*root)) reader.unArchivePath(entry, (out / "part").string());
    fuzzcheck::checkNothingBeside(work, {"input.zip", "out"});
    std::error_code ec;
    fs::remove_all(out, ec);
    return 0;
}
