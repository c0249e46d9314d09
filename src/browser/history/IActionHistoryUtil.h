// IActionHistoryUtil.h — what the history screens ask of a history store (HistoryBase answers it).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

class IActionHistoryUtil {
public:
    virtual ~IActionHistoryUtil() = default;
    virtual bool removeActionHistoryAll() = 0;
    // Every record's path.
    virtual std::vector<std::string> getActionHistoryFiles() = 0;
    virtual bool removeActionHistoryByPlist(const std::string& path) = 0;
    // The record dictionary; none when no record is there.
    virtual std::optional<platform::Value::Dictionary> getActionHistoryByFullPath(const std::string& path) = 0;
    // One entry's description line.
    virtual std::string textLabelValue(const platform::Value::Dictionary& entry,
                                       const platform::Value::Dictionary& info) = 0;
};
