// ViewImageUtil.h — a picture of a view as the screen shows it. Main thread only (it reads the
// view tree).
#pragma once
#include "platform/graphics/Image.h"

namespace platform::ui {
class View;
}

class ViewImageUtil {
public:
    ViewImageUtil() = delete;

    // A picture of the view as the screen would show it, at its bounds size and the screen's
    // scale: background colour and pattern, the picture of a picture view (stretched to its
    // bounds), the text of a label, then the visible subviews over it, cut at the view's edges. The
    // view itself is drawn even while hidden, and is left as it was. Null for an empty size.
    static platform::Image imageFromView(const platform::ui::View& view);
};
