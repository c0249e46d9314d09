// DriverTargets.cpp — the driver's resolution of targets named as the screen shows them: rows by
// number or text, tags, controls, gesture targets and grid tiles.
#include "platform/ui/Driver.h"

#include <cstdlib>
#include <string_view>

#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/BarItemView.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/Control.h"
#include "platform/ui/views/DumpText.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/views/TableViewCell.h"

namespace platform::ui {

namespace {
bool allDigits(std::string_view s) {
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

int64_t toNumber(std::string_view s) { return std::strtoll(std::string(s).c_str(), nullptr, 10); }

// Whether `text` is `title` followed by a count in brackets, with or without a blank before it.
bool isTitleWithCount(std::string_view text, std::string_view title) {
    if (title.empty() || !text.starts_with(title)) return false;
    std::string_view rest = text.substr(title.size());
    if (rest.starts_with(' ')) rest.remove_prefix(1);
    return rest.size() > 2 && rest.front() == '(' && rest.back() == ')' && allDigits(rest.substr(1, rest.size() - 2));
}
}  // namespace

bool Driver::isRowNumber(const std::string& target) {
    const size_t dot = target.find('.');
    return allDigits(std::string_view(target).substr(0, dot)) &&
           (dot == std::string::npos || allDigits(std::string_view(target).substr(dot + 1)));
}

std::optional<int64_t> Driver::tagOf(const std::string& target) {
    if (target.size() > 1 && target[0] == '#' &&
        (allDigits(target.substr(1)) || (target[1] == '-' && allDigits(target.substr(2)))))
        return std::strtoll(target.c_str() + 1, nullptr, 10);
    return std::nullopt;
}

std::optional<IndexPath> Driver::rowNamed(const std::string& target) const {
    auto t = table();
    if (!t) return std::nullopt;
    if (isRowNumber(target)) {
        const size_t dot = target.find('.');
        const std::string_view first = std::string_view(target).substr(0, dot);
        if (dot != std::string::npos) {
            const int64_t s = toNumber(first) - 1, r = toNumber(std::string_view(target).substr(dot + 1)) - 1;
            if (s >= 0 && s < t->numberOfSections() && r >= 0 && r < t->numberOfRowsInSection(s))
                return IndexPath{s, r};
            return std::nullopt;
        }
        int64_t n = toNumber(first) - 1;
        for (int64_t s = 0; n >= 0 && s < t->numberOfSections(); ++s) {
            const int64_t rows = t->numberOfRowsInSection(s);
            if (n < rows) return IndexPath{s, n};
            n -= rows;
        }
        return std::nullopt;
    }
    const auto paths = t->indexPathsForVisibleRows();
    for (auto& ip : paths)
        if (auto cell = t->cellForRowAtIndexPath(ip); cell && cell->textLabel()->text() == target) return ip;
    // A finger taps the name it reads: a title followed by its count ("Trip (7)", "All Photos(12)")
    // is named by the title alone, when no other row shown has that title.
    std::optional<IndexPath> titled;
    for (auto& ip : paths) {
        auto cell = t->cellForRowAtIndexPath(ip);
        if (!cell || !isTitleWithCount(cell->textLabel()->text(), target)) continue;
        if (titled) return std::nullopt;
        titled = ip;
    }
    return titled;
}

std::shared_ptr<View> Driver::gestureTarget(const std::string& target, std::string* why) const {
    std::shared_ptr<View> view;
    const auto tag = tagOf(target);
    if (target.empty()) {
        if (auto vc = topViewController()) view = vc->view();
    } else if (tag) {
        view = findReachableView([&](View& v) { return v.tag() == *tag; });
    } else if (auto ip = rowNamed(target)) {
        auto t = table();
        t->scrollToRowAtIndexPath(*ip, ScrollPosition::None, false);
        view = t->cellForRowAtIndexPath(*ip);
    } else {
        view = findReachableView([&](View& v) {
            if (auto b = dynamic_cast<Button*>(&v)) return b->currentTitle() == target;
            auto item = dynamic_cast<BarItemView*>(&v);
            return item && item->item()->title() == target;
        });
    }
    const std::string named = target.empty() ? "the screen" : tag ? target : quotedText(target);
    if (!view) {
        if (why) *why = "there is nothing at " + named;
        return nullptr;
    }
    if (!isReachable(*view)) {
        if (why) *why = "a finger cannot reach " + named;
        return nullptr;
    }
    return view;
}

std::shared_ptr<View> Driver::controlNamed(const std::string& target, const std::function<bool(View&)>& isKind,
                                           const std::string& kind, std::string* why) const {
    std::vector<std::shared_ptr<View>> found;
    auto keep = [&](const std::vector<std::shared_ptr<View>>& views) {
        for (auto& v : views)
            if (isReachable(*v)) found.push_back(v);
    };
    auto none = [why](std::string text) -> std::shared_ptr<View> {
        if (why) *why = std::move(text);
        return nullptr;
    };
    if (target.empty()) {
        keep(findViews(isKind));
        if (found.size() == 1) return found.front();
        return none(found.empty() ? "there is no " + kind + " on the screen"
                                  : "which " + kind + "? name its row or #TAG");
    }
    if (const auto tag = tagOf(target)) {
        keep(findViews([&](View& v) { return isKind(v) && v.tag() == *tag; }));
    } else if (auto ip = rowNamed(target)) {
        auto t = table();
        t->scrollToRowAtIndexPath(*ip, ScrollPosition::None, false);
        if (auto cell = t->cellForRowAtIndexPath(*ip))
            keep(findViews([&](View& v) { return isKind(v) && v.isDescendantOfView(cell.get()); }));
    }
    if (found.empty()) return none("there is no " + kind + " at " + target);
    return found.front();
}

std::vector<std::shared_ptr<View>> Driver::viewsShowing(const std::string& text) const {
    std::vector<std::shared_ptr<View>> out;
    for (auto& v : findViews([&](View& v) {
             auto label = dynamic_cast<Label*>(&v);
             return label && label->text() == text;
         })) {
        auto parent = v->superview();
        out.push_back(parent && parent->role() == ViewRole::GridTile ? parent : v);
    }
    return out;
}

std::shared_ptr<View> Driver::tileNamed(const std::string& name) const {
    // The tile's line is its kind, then the name it shows in quotes (escaped as every text of the
    // screen), then what else it shows.
    const std::string shown = quotedText(name);
    return findReachableView([&](View& v) {
        if (v.role() != ViewRole::GridTile) return false;
        const std::string line = v.describeSelf();
        const size_t at = line.find(' ') + 1;
        return at > 0 && line.compare(at, shown.size(), shown) == 0 &&
               (line.size() == at + shown.size() || line[at + shown.size()] == ' ');
    });
}

bool Driver::tapScreenMiddle(int count) {
    auto vc = topViewController();
    auto w = window();
    if (!vc || !w || !vc->isViewLoaded()) return false;
    auto view = vc->view();
    const Rect b = view->bounds();
    // A finger tapping the page lands on the page itself, beside a button in its middle (a video's
    // play button): the middle first, then the middles of its upper, lower, left and right parts.
    const Point places[] = {{b.midX(), b.midY()},
                            {b.midX(), b.minY() + b.height() / 4},
                            {b.midX(), b.maxY() - b.height() / 4},
                            {b.minX() + b.width() / 4, b.midY()},
                            {b.maxX() - b.width() / 4, b.midY()}};
    auto onPage = [&](const std::shared_ptr<View>& hit) {
        return hit && (hit == view || hit->isDescendantOfView(view.get()));
    };
    auto onControl = [&](std::shared_ptr<View> hit) {
        for (; hit && hit != view; hit = hit->superview())
            if (dynamic_cast<Control*>(hit.get())) return true;
        return false;
    };
    std::optional<Point> at;
    for (const Point& place : places) {
        const Point p = view->convertToWindow(place);
        auto hit = w->hitTest(p);
        if (!onPage(hit)) continue;
        if (!at) at = p;  // the middle, when nothing but controls is there
        if (!onControl(hit)) {
            at = p;
            break;
        }
    }
    if (!at) return false;
    const Point p = *at;
    for (int i = 1; i <= count; ++i) {
        Event down{{Touch{TouchPhase::Began, i, p, {}}}};
        w->sendEvent(down);
        Event up{{Touch{TouchPhase::Ended, i, p, down.touches[0].view}}};
        w->sendEvent(up);
    }
    return true;
}

}  // namespace platform::ui
