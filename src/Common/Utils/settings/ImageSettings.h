// ImageSettings.h — the file format of pictures exported from the photo library: "Automatic"
// (keep the original), "jpg" or "png", stored in the user defaults.
#pragma once
#include <string>
#include <vector>

class ImageSettings {
public:
    ImageSettings() = delete;
    static constexpr const char* kImportFormatKey = "SystemSettingsImageImportFormat";

    static std::string jpgFormat();
    static std::string pngFormat();
    static std::string defaultFormat();
    // The values in display order: "Automatic", "jpg", "png".
    static std::vector<std::string> imagesFormatForImport();
    // Their labels in the same order ("Automatic" localized from the Basic table).
    static std::vector<std::string> imagesFormatForImportString();
    // Whether `format` is "Automatic", ignoring case.
    static bool isDefaultFormat(const std::string& format);
    // "jpg" or "png" when stored (any case), else "Automatic" (nothing, another text, not a text).
    static std::string getImageFormatForImport();
    // Stores the value and writes the defaults to disk at once.
    static void saveImageFormatForImport(const std::string& format);
};
