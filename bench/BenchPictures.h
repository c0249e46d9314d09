// BenchPictures.h — noisy JPEG pictures for the picture benchmarks: noise gives the decoder and the
// encoder real work, and each picture differs a little (needs libvips started); and the size of a
// made JPEG, to check what each side wrote.
#pragma once
#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <vips/vips8>

namespace bench {

// Writes a `width` x `height` sRGB JPEG of noise (sigma `sigma` + 0..6) at `quality` to each path
// of `files`, on every core.
inline void writeNoisyJpegs(const std::vector<std::string>& files, int width, int height, int sigma, int quality) {
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        workers.emplace_back([&] {
            for (size_t i; (i = next++) < files.size();) {
                vips::VImage noise =
                    vips::VImage::gaussnoise(width, height, vips::VImage::option()->set("sigma", sigma + int(i % 7)));
                vips::VImage rgb = vips::VImage::bandjoin({noise, noise.flip(VIPS_DIRECTION_HORIZONTAL),
                                                           noise.flip(VIPS_DIRECTION_VERTICAL)})
                                       .cast(VIPS_FORMAT_UCHAR)
                                       .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
                rgb.jpegsave(files[i].c_str(), vips::VImage::option()->set("Q", quality));
            }
        });
    for (auto& w : workers) w.join();
}

// The pixel size of a JPEG file, read from its frame header; {0, 0} when it is not a JPEG.
inline std::pair<int, int> jpegSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    auto byte = [&] { return in.get(); };
    if (byte() != 0xFF || byte() != 0xD8) return {0, 0};
    for (;;) {
        int marker = byte();
        if (marker != 0xFF) return {0, 0};
        while ((marker = byte()) == 0xFF) {}
        if (marker < 0 || marker == 0xD9 || marker == 0xDA) return {0, 0};
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        const int length = (byte() << 8) | byte();
        if (length < 2 || !in) return {0, 0};
        // Start of frame: any SOFn but the DHT (C4), JPG (C8) and DAC (CC) markers of that range.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            byte();  // precision
            const int height = (byte() << 8) | byte();
            const int width = (byte() << 8) | byte();
            return in ? std::pair{width, height} : std::pair{0, 0};
        }
        in.seekg(length - 2, std::ios::cur);
    }
}

}  // namespace bench
