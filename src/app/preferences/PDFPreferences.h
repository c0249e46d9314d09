// PDFPreferences.h — the page direction of the PDF viewer ("SystemPDFDisplayDirection").
#pragma once

class PDFPreferences {
public:
    PDFPreferences() = delete;
    static constexpr const char* kDisplayDirectionKey = "SystemPDFDisplayDirection";

    // Whether pages are laid out vertically; false while nothing is stored.
    static bool isVertical();
    // Stores the direction; answers true.
    static bool saveVertical(bool vertical);
};
