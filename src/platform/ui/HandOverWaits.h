// HandOverWaits.h — files that another application handed over (Open-in) and the application took,
// but has not delivered yet: the screen that shows them is busy (a form, an alert) and they wait
// until it is free. The console's `wait idle` waits for them, as for a job. The screen that keeps
// such files counts itself in while it does (a Wait). Thread-safe.
#pragma once
#include "platform/ui/PendingCount.h"

namespace platform::ui {

class HandOverWaits : public PendingCount<HandOverWaits> {};

}  // namespace platform::ui
