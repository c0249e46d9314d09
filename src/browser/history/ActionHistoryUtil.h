// ActionHistoryUtil.h — the names of the history's action codes and the description line of an
// entry in the transfer clients' key set ("Action_Path", "name", "Action_New_Name", "msg"; info
// keys "Action_Client_Path" and "relative").
//
// Thread-safe (no state).
#pragma once
#include <cstdint>
#include <string>

#include "platform/foundation/Value.h"

class ActionHistoryUtil {
public:
    ActionHistoryUtil() = delete;
    // The name of the code (localized, "Basic" table); "" for 0; "Upload" for anything unknown.
    static std::string getActionName(int64_t code);
    static std::string textLabelValue(const platform::Value::Dictionary& entry,
                                      const platform::Value::Dictionary& info);
};
