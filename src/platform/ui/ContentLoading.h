// ContentLoading.h — how many screens are waiting for content they read on a worker (a listing on
// its way to the main thread). The console writes a screen once what a touch asked for has arrived,
// as the user sees it a moment later; screens count themselves in while they wait (a Wait, ended
// when the content arrives or a question about it is put to the user, who must see it). Thread-safe.
#pragma once
#include "platform/ui/PendingCount.h"

namespace platform::ui {

class ContentLoading : public PendingCount<ContentLoading> {};

}  // namespace platform::ui
