// WebUtils.h — a one-call asynchronous GET of a URL. Thread-safe; the completion runs on the loading thread.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

class WebUtils {
public:
    WebUtils() = delete;

    // Given the received data when the load succeeds (on the loading thread); never called when it
    // fails. Called at once with no data when there is no usable URL.
    using Completion = std::function<void(const std::optional<platform::Value::Data>& data)>;

    static void getData(const std::string& urlText, Completion complete);
    // Without a usable URL, `outError` (when given) gets domain "urlError", code -1.
    static void getData(const std::string& urlText, Completion complete, platform::Error* outError);
    static void getDataWithURL(const std::optional<platform::URL>& url, Completion complete);
    static void getDataWithURL(const std::optional<platform::URL>& url, Completion complete, platform::Error* outError);
};
