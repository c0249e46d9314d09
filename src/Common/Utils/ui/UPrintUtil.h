// UPrintUtil.h — prints pictures, PDF documents and the contents of web views through the
// platform's print dialog: from the tapped bar button on the iPad, as a sheet elsewhere.
// Nothing is reported to the user. Main thread only.
#pragma once
#include <memory>
#include <string>

#include "platform/print/PrintInfo.h"
#include "platform/ui/controllers/BarButtonItem.h"

class UPrintUtil {
public:
    UPrintUtil() = delete;

    static bool isSupportPrint();
    static bool canPrintURL(const std::string& path);
    // A picture file ("" for none) as a photo job named after the file.
    static void printImage(const std::string& path, const std::shared_ptr<platform::ui::BarButtonItem>& item);
    // A PDF file ("" for none): general output, both sides along the long edge, page range shown.
    static void printPDF(const std::string& path, const std::shared_ptr<platform::ui::BarButtonItem>& item);
    // What a web view shows, as a general job named `title`, page range shown.
    static void printWeb(const platform::print::Printable& webView,
                         const std::shared_ptr<platform::ui::BarButtonItem>& item, const std::string& title);

private:
    static void present(const std::shared_ptr<platform::ui::BarButtonItem>& item);
};
