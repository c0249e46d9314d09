// SqlFormatParser.h — the highlighter of SQL scripts.
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/highlight/CodeFormatParser.h"

class SqlFormatParser : public CodeFormatParser {
public:
    std::string defaultStxName() const override { return "sql.stx"; }
    int32_t defaultAccessoryType() const override { return kSql; }
};
