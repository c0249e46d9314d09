// Fuzz target: the gzip and bzip2 readers decompress, list (a tar inside through the tar reader)
// and extract whatever bytes they are given, as a ".tgz" and as a ".tbz".
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "archive/core/Bz2Manager.h"
#include "archive/core/UGZipArchive.h"
#include "archive/core/ZipEntry.h"
#include "platform/foundation/Container.h"

namespace {

template <class Reader>
void run(const std::filesystem::path& input, const std::filesystem::path& out) {
    auto root = ZipEntry::rootEntry();
    Reader reader(input.string(), root, {}, std::nullopt);
    reader.setScratchLimit(8 << 20);  // what a small input may become: bombs stop here
    reader.listFiles();
    reader.unArchivePath(out.string());
    if (!root->children().empty()) reader.unArchivePath(root->children().back(), (out / "part").string());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const fs::path work = fs::temp_directory_path() / ("pz-fuzz-gzbz-" + std::to_string(::getpid()));
    static const bool opened = [] {
        fs::create_directories(work / "home");
        return platform::Container::open(work / "home");
    }();
    (void)opened;
    const fs::path out = work / "out";
    for (const char* name : {"input.tgz", "input.tbz"}) {
        std::ofstream f(work / name, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    run<UGZipArchive>(work / "input.tgz", out);
    run<Bz2Manager>(work / "input.tbz", out);
    std::error_code ec;
    fs::remove_all(out, ec);
    return 0;
}
