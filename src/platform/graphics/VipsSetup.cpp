#include "platform/graphics/VipsSetup.h"

#include <vips/vips8>

#include <atomic>
#include <mutex>
#include <string>

#include "platform/foundation/Log.h"

namespace {
constexpr const char* kLogClass = "Image";
}  // namespace

namespace platform::vipsSetup {

namespace {

std::atomic<bool> decodeHelper{false};

// libvips and the libraries under it (GLib, its loaders) write warnings and messages through
// GLib's log; they go to our log instead, at the matching level, so that --log governs them.
void logFromGLib(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    LogLevel ours = LogLevel::Debug;
    if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) ours = LogLevel::Error;
    else if (level & G_LOG_LEVEL_WARNING) ours = LogLevel::Warning;
    else if (level & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) ours = LogLevel::Info;
    if (!Log::enabled(ours)) return;
    std::string text = message ? message : "";
    while (!text.empty() && text.back() == '\n') text.pop_back();
    Log::write(ours, domain ? domain : "GLib", "log", text);
}

void allowOnly(std::initializer_list<const char*> loaders) {
    vips_operation_block_set("VipsForeignLoad", TRUE);
    for (const char* loader : loaders) vips_operation_block_set(loader, FALSE);
}

}  // namespace

void setDecodeHelper() { decodeHelper = true; }

void ensure() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_log_set_default_handler(logFromGLib, nullptr);
        if (VIPS_INIT("photozelto") != 0)
            PZ_LOG_ERROR(kLogClass, __func__, "vips_init failed: {}", vips_error_buffer());
        // Results are never reused by file name: a cached decode would hide a file rewritten in place.
        vips_cache_set_max(0);
        vips_leak_set(FALSE);
        if (decodeHelper) {
            allowOnly({"VipsForeignLoadJpeg", "VipsForeignLoadPng", "VipsForeignLoadNsgif", "VipsForeignLoadTiff",
                       "VipsForeignLoadHeif", "VipsForeignLoadMagick"});
            // One decode at a time, on one thread: the processor time it may use is its own, and
            // the program runs as many helpers at once as it has processors.
            vips_concurrency_set(1);
        } else {
            // The program's own pictures, and the masks it draws shapes with (an SVG it writes itself).
            allowOnly({"VipsForeignLoadJpeg", "VipsForeignLoadPng", "VipsForeignLoadSvgBuffer"});
        }
    });
    // libvips keeps one error buffer for the process and appends to it: each operation starts with
    // it empty, so that no failure is reported with the text of an earlier one.
    vips_error_clear();
}

vips::VImage normalised(vips::VImage im) {
    using vips::VImage;
    if (im.interpretation() != VIPS_INTERPRETATION_sRGB || im.format() != VIPS_FORMAT_UCHAR) {
        if (vips_colourspace_issupported(im.get_image())) im = im.colourspace(VIPS_INTERPRETATION_sRGB);
        if (im.format() != VIPS_FORMAT_UCHAR) im = im.cast(VIPS_FORMAT_UCHAR);
    }
    if (im.bands() == 1) {
        im = VImage::bandjoin({im, im, im});
    } else if (im.bands() == 2) {
        VImage grey = im.extract_band(0);
        im = VImage::bandjoin({grey, grey, grey, im.extract_band(1)});
    } else if (im.bands() > 4) {
        im = im.extract_band(0, VImage::option()->set("n", 4));
    }
    return im.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

namespace {

// An error's text as libvips wrote it, without its line break; the buffer emptied behind it.
std::string takenError(std::string text) {
    vips_error_clear();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace

std::string lastError() { return takenError(vips_error_buffer()); }

std::string failure(const vips::VError& error) { return takenError(error.what()); }

}  // namespace platform::vipsSetup
