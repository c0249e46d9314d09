// PhpHtmlFormatParser.h — PHP pages: markup in which "<?php" switches to PHP code up to "?>".
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/markup/HtmlFormatParser.h"

class PhpHtmlFormatParser : public HtmlFormatParser {
public:
    int32_t defaultAccessoryType() const override { return kPhpPage; }
    bool isSupportPreview() const override { return false; }

protected:
    bool scanOtherPattern() override;
};
