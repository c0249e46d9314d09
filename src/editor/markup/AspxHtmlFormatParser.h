// AspxHtmlFormatParser.h — ASP.NET pages: the page directive decides the server language of the
// "<%" ... "%>" blocks (C# or VB).
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/markup/HtmlFormatParser.h"

class AspxHtmlFormatParser : public HtmlFormatParser {
public:
    static constexpr int32_t kCSharpPage = 1;
    static constexpr int32_t kVbPage = 2;

    int32_t defaultAccessoryType() const override { return kAspxPage; }
    bool isSupportPreview() const override { return false; }
    bool isCheckIncludFile() const override { return true; }
    // 1 C#, 2 VB, 0 other; set by the page directive and kept across scans.
    int32_t lanuageType() const { return lanuageType_; }

    // The server language named by a directive's "Language" value (C# when it names none).
    static int32_t languageOfDirective(const std::optional<std::u16string>& language);

protected:
    void parserStart() override;
    // The language of the last directive goes on to the next scan.
    void copyScanState(const CodeFormatParser& from) override {
        if (auto* same = dynamic_cast<const AspxHtmlFormatParser*>(&from)) lanuageType_ = same->lanuageType_;
    }
    bool scanOtherPattern() override;

private:
    int32_t lanuageType_ = 0;
};
