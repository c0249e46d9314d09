// AshxFormatParser.h — ASP.NET handler files: the handler directive, then the rest of the file in
// the directive's language.
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/highlight/CodeFormatParser.h"

class AshxFormatParser : public CodeFormatParser {
public:
    // 1 C#, 2 VB, 0 other, from the directive.
    int32_t lanuageType() const { return lanuageType_; }

protected:
    void parserStart() override;
    // The language of the last directive goes on to the next scan.
    void copyScanState(const CodeFormatParser& from) override {
        if (auto* same = dynamic_cast<const AshxFormatParser*>(&from)) lanuageType_ = same->lanuageType_;
    }

private:
    int32_t lanuageType_ = 0;
};
