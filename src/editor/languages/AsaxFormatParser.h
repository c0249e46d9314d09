// AsaxFormatParser.h — ASP.NET application files: the application directive and one script block
// in the directive's language; nothing else of the file is scanned.
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/highlight/CodeFormatParser.h"

class AsaxFormatParser : public CodeFormatParser {
public:
    // 1 C#, 2 VB, 0 other, from the directive.
    int32_t lanuageType() const { return lanuageType_; }

protected:
    void parserStart() override;
    // The language of the last directive goes on to the next scan.
    void copyScanState(const CodeFormatParser& from) override {
        if (auto* same = dynamic_cast<const AsaxFormatParser*>(&from)) lanuageType_ = same->lanuageType_;
    }
    void parserDetail() override {}

private:
    int32_t lanuageType_ = 0;
};
