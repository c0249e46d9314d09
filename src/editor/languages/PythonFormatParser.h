// PythonFormatParser.h — the Python highlighter: the block-comment pairs of its definition are the
// triple quotes; a triple-quoted block after "=" is a string, any other a documentation comment.
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/highlight/CodeFormatParser.h"

class PythonFormatParser : public CodeFormatParser {
public:
    std::string defaultStxName() const override { return "python3.stx"; }
    int32_t defaultAccessoryType() const override { return kPython; }

protected:
    void addRangeToMultiline1Items(platform::Range range) override;
    void addRangeToMultiline2Items(platform::Range range) override;
};
