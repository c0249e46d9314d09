// IZipBase.h — what a zip writer answers to: add a path, and set the prefix that entry names are
// taken relative to.
#pragma once
#include <string>

class IZipBase {
public:
    virtual ~IZipBase() = default;
    [[nodiscard]] virtual bool zip(const std::string& path) = 0;
    virtual void setRelative_const(const std::string& prefix) = 0;
};
