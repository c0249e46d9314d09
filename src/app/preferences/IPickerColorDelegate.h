// IPickerColorDelegate.h — what a screen that opens the colour picker hears: the colour chosen
// and the tag it gave the picker (which colour was being picked).
#pragma once
#include <cstdint>

#include "platform/graphics/Color.h"

class IPickerColorDelegate {
public:
    virtual ~IPickerColorDelegate() = default;
    virtual void pickerColor(const platform::Color& color, int64_t tag) = 0;
};
