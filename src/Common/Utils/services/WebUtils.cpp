#include "Common/Utils/services/WebUtils.h"

#include "Common/Utils/text/URLUtil.h"
#include "platform/foundation/URLSession.h"

void WebUtils::getData(const std::string& urlText, Completion complete) {
    getData(urlText, std::move(complete), nullptr);
}

void WebUtils::getData(const std::string& urlText, Completion complete, platform::Error* outError) {
    getDataWithURL(URLUtil::urlWithStringPercentEscape(urlText), std::move(complete), outError);
}

void WebUtils::getDataWithURL(const std::optional<platform::URL>& url, Completion complete) {
    getDataWithURL(url, std::move(complete), nullptr);
}

void WebUtils::getDataWithURL(const std::optional<platform::URL>& url, Completion complete, platform::Error* outError) {
    if (!url) {
        if (outError) *outError = platform::Error{"urlError", -1, platform::Value::Dictionary{}};
        if (complete) complete(std::nullopt);
        return;
    }
    // The load ends after this call has returned, so a transport error has no slot to go to: a
    // failed load simply calls nothing.
    platform::URLSession::shared().dataTask(*url, [complete = std::move(complete)](auto data, auto, auto error) {
        if (!error && complete) complete(data);
    });
}
