// Color.h — an RGBA colour with components from 0 to 1. Thread-safe (a value).
#pragma once
#include <string>

namespace platform {

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;

    static Color rgb(int r, int g, int b, double a = 1.0) { return {r / 255.0, g / 255.0, b / 255.0, a}; }
    // A grey of level `w` (0 black, 1 white).
    static Color gray(double w, double a = 1.0) { return {w, w, w, a}; }
    static Color clearColor() { return {0, 0, 0, 0}; }
    static Color blackColor() { return {0, 0, 0, 1}; }
    static Color whiteColor() { return {1, 1, 1, 1}; }
    static Color redColor() { return {1, 0, 0, 1}; }
    static Color yellowColor() { return {1, 1, 0, 1}; }
    static Color lightGrayColor() { return gray(2.0 / 3.0); }
    static Color grayColor() { return gray(0.5); }
    Color withAlpha(double a) const { return {red, green, blue, a}; }
    bool isClear() const { return alpha == 0; }

    bool operator==(const Color&) const = default;
    // A name for the common colours ("clear", "white", "black"), else "rgba(r,g,b,a)" on 0-255.
    std::string toString() const;
};

}  // namespace platform
