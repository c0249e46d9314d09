// FETablePlaceholderConf.h — what the empty-table placeholder shows: a text in a font and colour, a
// picture or pictures shown in turn, and whether data is still loading (then the text hides and
// the pictures turn). A value; defaultConf() is the shared default, made once. Thread-safe to read.
#pragma once
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/ui/views/ImageRef.h"

struct FETablePlaceholderConf {
    bool loadingData = false;
    std::string placeholderText;
    platform::ui::Font placeholderFont = platform::ui::Font::systemFont(15);
    platform::Color placeholderColor = platform::Color::lightGrayColor();
    platform::ui::ImageRef placeholderImage;
    std::vector<platform::ui::ImageRef> animImages;
    double animDuration = 2.0;

    // The shared default: no text, no picture, not loading, system font 15, light grey, 2 s.
    static const FETablePlaceholderConf& defaultConf();
};
