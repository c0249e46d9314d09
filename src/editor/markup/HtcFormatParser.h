// HtcFormatParser.h — HTML components (".htc"): markup as HTML.
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/markup/HtmlFormatParser.h"

class HtcFormatParser : public HtmlFormatParser {};
