// MainThreadRelease.h — the pictures' name for platform::releaseOnMain (hands the last reference
// of a screen object back to the main thread). Any thread.
#pragma once
#include "platform/foundation/MainThreadRelease.h"

using platform::releaseOnMain;
