// web_document.cpp — the web view's readers of outside pages: the HTML parser (title, text, links,
// refresh), RTF text, and the office reader's type decision, on any bytes. The first byte picks
// the reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/webpage/OfficeText.h"
#include "platform/webpage/WebDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            platform::ui::WebDocument::parseHTML(bytes, "file:///fuzz/dir/page.html");
            break;
        case 1:
            platform::ui::OfficeText::rtfText(bytes);
            break;
        default:
            platform::ui::WebDocument::make(bytes, "text/plain", "about:blank");
            break;
    }
    return 0;
}
