// JsLexParser.h — the lexical cursor for JavaScript: the C-style defaults as they are.
//
// Not thread-safe.
#pragma once
#include "editor/lexer/LexicalParser.h"

class JsLexParser : public LexicalParser {};
