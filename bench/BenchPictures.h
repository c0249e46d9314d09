// BenchPictures.h — noisy JPEG pictures for the picture benchmarks: noise gives the decoder and the
// encoder real work, and each picture differs a little. Needs libvips started.
#pragma once
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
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

}  // namespace bench
