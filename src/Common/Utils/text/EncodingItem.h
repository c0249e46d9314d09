// EncodingItem.h — one entry of an encoding list: its value, its charset name and its display name.
// Thread-safe (a value).
#pragma once
#include <cstdint>
#include <string>

class EncodingItem {
public:
    // The display name is the converter's English name of the encoding, or `name` when it has none.
    EncodingItem(uint64_t encoding, std::string name);
    static EncodingItem encoding(uint64_t encoding, const std::string& name) { return {encoding, name}; }
    // The entry that stands for detection: UTF-8's value, the name "Automatic".
    static EncodingItem automatic();

    uint64_t encoding() const { return encoding_; }
    void setEncoding(uint64_t encoding) { encoding_ = encoding; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& localizedName() const { return localizedName_; }
    void setLocalizedName(std::string name) { localizedName_ = std::move(name); }

    bool isAutomatic() const { return name_ == "Automatic"; }
    // Orders by name (compare) or by display name (localizedCompare): negative, zero or positive.
    int compare(const EncodingItem& other) const;
    int localizedCompare(const EncodingItem& other) const;
    // "<EncodingItem:0x...>name:display name", for logs.
    std::string description() const;

private:
    uint64_t encoding_;
    std::string name_;
    std::string localizedName_;
};
