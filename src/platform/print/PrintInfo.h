// PrintInfo.h — the settings of a print job, the formatter interface through which a view
// hands over what it shows, and the record of a printed job. Plain values: any thread.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::print {

enum class PrintOutputType { General = 0, Photo = 1, Grayscale = 2 };
enum class PrintDuplex { None = 0, LongEdge = 1, ShortEdge = 2 };

struct PrintInfo {
    std::string jobName;
    PrintOutputType outputType = PrintOutputType::General;
    PrintDuplex duplex = PrintDuplex::None;
};

// What a view prints: its contents rendered as a document. The print's job reads it (its data, its
// pages), so it holds what it prints itself: any thread.
class PrintFormatter {
public:
    virtual ~PrintFormatter() = default;
    virtual std::vector<uint8_t> printedData() const = 0;
    // The extension of the printed data ("pdf").
    virtual std::string fileExtension() const { return "pdf"; }
    // The pages the printed data fills (the panel's page range may not go past the last).
    virtual int64_t pageCount() const = 0;
};

// A view that can be printed (a web view gives its formatter).
class Printable {
public:
    virtual ~Printable() = default;
    virtual std::shared_ptr<PrintFormatter> viewPrintFormatter() const = 0;
};

// The pages to print: all, or `first` to `last` (from 1, both included).
struct PageRange {
    int64_t first = 0;
    int64_t last = 0;
    bool isAll() const { return first == 0; }
    // "all", or "2-5" ("3" for one page).
    std::string toString() const;
    // "" (all) or "N" or "N-M" with 1 <= N <= M, blanks allowed around the numbers; none otherwise.
    static std::optional<PageRange> parse(const std::string& text);
};

struct PrintJob {
    std::string jobName;
    PrintOutputType outputType = PrintOutputType::General;
    PrintDuplex duplex = PrintDuplex::None;
    bool showsPageRange = false;
    bool fromBarButtonItem = false;  // the dialog pointed at a bar button (iPad)
    std::string printer;             // the printer chosen on the panel
    int64_t copies = 1;
    PageRange pages;
    std::string source;            // the printed file, or "formatter"
    std::filesystem::path output;  // the copy in device/Prints
    std::filesystem::path ticket;  // the job's settings beside it ("<copy name>.job", JSON)
};

}  // namespace platform::print
