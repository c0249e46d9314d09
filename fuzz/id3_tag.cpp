// Fuzz target: the MP3 tag reader walks whatever bytes it is given as a file, for its cover picture
// and through its text reader.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "media/engine/ID3Tag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const fs::path work = fs::temp_directory_path() / ("pz-fuzz-id3-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const fs::path input = work / "input.mp3";
    {
        std::ofstream f(input, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ID3Tag reader(input.string());
    (void)reader.getMp3AlbumWorkImage();
    // The text reader on its own, from the start of the file, with and without mark detection.
    ID3Tag texts(input.string());
    int64_t remaining = int64_t(size);
    const uint8_t encoding = size > 0 ? data[0] : 0;
    (void)texts.readText(int64_t(size), encoding, remaining, true);
    (void)texts.readText(remaining, encoding, remaining, false);
    return 0;
}
