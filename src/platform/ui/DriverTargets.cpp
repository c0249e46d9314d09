// DriverTargets.cpp — the driver's resolution of targets named as the screen shows them: rows by
// number or text, tags, controls, gesture targets and grid tiles, and the look through a list for
// the rows and tiles out of sight.
#include "platform/ui/Driver.h"

#include <algorithm>
#include <cstdlib>
#include <set>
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
// Accepts one to nine digits, so the number always fits the integer it is later read into. An
// empty string fails, which keeps "2." and ".1" from counting as row numbers; so do signs and
// blanks.
bool allDigits(std::string_view s) {
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

int64_t toNumber(std::string_view s) { return std::strtoll(std::string(s).c_str(), nullptr, 10); }

// Whether `text` is `title` followed by a count in brackets, with or without a blank before it.
bool isTitleWithCount(std::string_view text, std::string_view title) {
    // Every text starts with an empty title, so without the first test a row showing just "(7)"
    // would answer to "".
    if (title.empty() || !text.starts_with(title)) return false;
    std::string_view rest = text.substr(title.size());
    if (rest.starts_with(' ')) rest.remove_prefix(1);
    // For "Trip (7)" and the title "Trip", rest is "(7)" here and the digits between the brackets
    // are "7". "Trip ()" fails on the length and "Trip (old)" on the digits.
    return rest.size() > 2 && rest.front() == '(' && rest.back() == ')' && allDigits(rest.substr(1, rest.size() - 2));
}
}  // namespace

bool Driver::isRowNumber(const std::string& target) {
    const size_t dot = target.find('.');
    // Without a dot the first substr takes the whole string. With one, all that follows it must be
    // digits, so "2.1" passes and "2.1.3" does not, its second part being "1.3". "0" passes too;
    // rowNamed then finds no row for it.
    return allDigits(std::string_view(target).substr(0, dot)) &&
           (dot == std::string::npos || allDigits(std::string_view(target).substr(dot + 1)));
}

std::optional<int64_t> Driver::tagOf(const std::string& target) {
    // Both "#7" and "#-2" pass. For "#-" the digits part is empty, which allDigits refuses.
    if (target.size() > 1 && target[0] == '#' &&
        (allDigits(target.substr(1)) || (target[1] == '-' && allDigits(target.substr(2)))))
        return std::strtoll(target.c_str() + 1, nullptr, 10);
    return std::nullopt;
}

std::optional<IndexPath> Driver::rowNamed(const std::string& target, Search search) const {
    auto t = table();
    if (!t) return std::nullopt;
    // A target that reads as a number is settled within this block and is never compared with the
    // rows' texts.
    if (isRowNumber(target)) {
        const size_t dot = target.find('.');
        const std::string_view first = std::string_view(target).substr(0, dot);
        if (dot != std::string::npos) {
            // The console counts from 1 and index paths from 0: "2.1" becomes section 1, row 0.
            // "0.1" gives section -1, which the range test below turns away.
            const int64_t s = toNumber(first) - 1, r = toNumber(std::string_view(target).substr(dot + 1)) - 1;
            if (s >= 0 && s < t->numberOfSections() && r >= 0 && r < t->numberOfRowsInSection(s))
                return IndexPath{s, r};
            return std::nullopt;
        }
        // Counts down through the sections. With sections of 3 and 4 rows, "5" starts as n = 4,
        // leaves 1 after the first section and names section 1, row 1. "0" starts at -1 and never
        // enters the loop.
        int64_t n = toNumber(first) - 1;
        for (int64_t s = 0; n >= 0 && s < t->numberOfSections(); ++s) {
            const int64_t rows = t->numberOfRowsInSection(s);
            if (n < rows) return IndexPath{s, n};
            n -= rows;
        }
        return std::nullopt;
    }
    // A finger taps the name it reads: a title followed by its count ("Trip (7)", "All Photos(12)")
    // is named by the title alone, when no other row has that title. The row that shows the text
    // itself comes first; the rows in sight before the others.
    std::optional<IndexPath> exact, titled;
    bool ambiguous = false;
    // Answers true, which ends a look, only for the exact text. A title with a count is just
    // noted, since a row with the exact text may still follow and a second counted title makes the
    // name ambiguous.
    auto lookAtText = [&](const IndexPath& ip, const std::string& text) {
        if (text == target) {
            exact = ip;
            return true;
        }
        if (isTitleWithCount(text, target)) {
            ambiguous = ambiguous || titled.has_value();
            titled = ip;
        }
        return false;
    };
    auto look = [&](const IndexPath& ip, TableViewCell& cell) { return lookAtText(ip, cell.textLabel()->text()); };
    for (auto& ip : t->indexPathsForVisibleRows())
        if (auto cell = t->cellForRowAtIndexPath(ip); cell && look(ip, *cell)) return exact;
    // A counted title in sight settles the matter before any row out of sight is read. Two of them
    // in sight give no row, rather than a guess between them.
    if (titled || search == Search::InSight) return ambiguous ? std::nullopt : titled;
    // Rows are drawn only when the data source cannot tell their names. That answer comes before
    // any row was passed to lookAtText, so no title is counted twice.
    if (!lookThroughNamesOutOfSight(
            t, [&](const IndexPath& ip, const RowNames& names) { return lookAtText(ip, names.text); }))
        lookThroughRowsOutOfSight(t, look);
    if (exact) return exact;
    return ambiguous ? std::nullopt : titled;
}

void Driver::lookThroughRowsOutOfSight(const std::shared_ptr<TableView>& t,
                                       const std::function<bool(const IndexPath&, TableViewCell&)>& look) const {
    t->layoutIfNeeded();
    const Point start = t->contentOffset();
    // One flag for each row, sized once from the counts at the start. The look scrolls the list,
    // so paths reported later are checked against these sizes with known() before they index the
    // flags.
    std::vector<std::vector<bool>> seen(size_t(t->numberOfSections()));
    for (int64_t s = 0; s < t->numberOfSections(); ++s) seen[size_t(s)].resize(size_t(t->numberOfRowsInSection(s)));
    // A vector<bool> packs its flags into bits and has no bool& to hand out. The named return type
    // lets callers assign through the result.
    auto isSeen = [&seen](const IndexPath& ip) -> std::vector<bool>::reference {
        return seen[size_t(ip.section)][size_t(ip.row)];
    };
    auto known = [&seen](const IndexPath& ip) {
        return ip.section >= 0 && size_t(ip.section) < seen.size() && ip.row >= 0 &&
               size_t(ip.row) < seen[size_t(ip.section)].size();
    };
    // The rows already in sight are marked as read: both callers have looked at those themselves
    // before coming here.
    for (auto& ip : t->indexPathsForVisibleRows())
        if (known(ip)) isSeen(ip) = true;
    bool found = false;
    for (size_t s = 0; s < seen.size() && !found; ++s)
        for (size_t r = 0; r < seen[s].size() && !found; ++r) {
            const IndexPath next{int64_t(s), int64_t(r)};
            if (isSeen(next)) continue;
            // The next page begins with the first row not read yet.
            t->scrollToRowAtIndexPath(next, ScrollPosition::Top, false);
            // One scroll reads a whole page. If ten rows fit and rows 0 to 9 were in sight, row 10
            // goes to the top, rows 10 to 19 are read here, and the next scroll is for row 20.
            for (auto& ip : t->indexPathsForVisibleRows()) {
                if (!known(ip) || isSeen(ip)) continue;
                isSeen(ip) = true;
                auto cell = t->cellForRowAtIndexPath(ip);
                if (cell && look(ip, *cell)) {
                    found = true;
                    break;
                }
            }
            isSeen(next) = true;  // a row that never comes into view (no height) is passed over
        }
    // The list goes back even when the row was found, so callers keep the index path and scroll
    // there themselves. The layout afterwards brings the rows in sight in line with the restored
    // offset.
    t->setContentOffset(start, false);
    t->layoutIfNeeded();
}

bool Driver::lookThroughNamesOutOfSight(const std::shared_ptr<TableView>& t,
                                        const std::function<bool(const IndexPath&, const RowNames&)>& look) const {
    auto source = t->dataSource();
    if (!source) return false;
    t->layoutIfNeeded();
    std::set<IndexPath> inSight;
    for (auto& ip : t->indexPathsForVisibleRows()) inSight.insert(ip);
    bool told = false;
    for (int64_t s = 0; s < t->numberOfSections(); ++s)
        for (int64_t r = 0; r < t->numberOfRowsInSection(s); ++r) {
            const IndexPath ip{s, r};
            if (inSight.count(ip)) continue;
            const auto names = source->namesForRowAtIndexPath(*t, ip);
            if (!names) {
                // False is given only while `look` has not been called, so the caller can start
                // afresh by drawing the rows. Once one row has told its names, a row without any
                // is skipped instead.
                if (!told) return false;  // the first row out of sight says whether the source tells names
                continue;
            }
            told = true;
            if (look(ip, *names)) return true;
        }
    // True means the names were told, not that `look` found its row; callers learn that from what
    // they captured. It is also the answer when no row is out of sight, as there is nothing left
    // to draw.
    return true;
}

std::shared_ptr<View> Driver::gestureTarget(const std::string& target, std::string* why) const {
    std::shared_ptr<View> view;
    const auto tag = tagOf(target);
    // Finds the row and scrolls it into view before asking for its cell. table() is not tested
    // again, because rowNamed gives a row only when there is a table.
    auto rowView = [&](Search search) -> std::shared_ptr<View> {
        auto ip = rowNamed(target, search);
        if (!ip) return nullptr;
        auto t = table();
        t->scrollToRowAtIndexPath(*ip, ScrollPosition::None, false);
        return t->cellForRowAtIndexPath(*ip);
    };
    if (target.empty()) {
        if (auto vc = topViewController()) view = vc->view();
    } else if (tag) {
        view = findReachableView([&](View& v) { return v.tag() == *tag; });
    } else if (!(view = rowView(Search::InSight))) {
        view = findReachableView([&](View& v) {
            if (auto b = dynamic_cast<Button*>(&v)) return b->currentTitle() == target;
            auto item = dynamic_cast<BarItemView*>(&v);
            return item && item->item()->title() == target;
        });
        // What is in sight is tried in full, as row, button, bar item and tile, before the list is
        // searched. Otherwise a row far down the list could win over a button on the screen with
        // the same title.
        if (!view) view = tileNamed(target, Search::InSight);
        if (!view) view = rowView(Search::WholeList);
        if (!view) view = tileNamed(target);
    }
    const std::string named = target.empty() ? "the screen" : tag ? target : quotedText(target);
    if (!view) {
        if (why) *why = "there is nothing at " + named;
        return nullptr;
    }
    // Needed for the screen's own view and for a row's cell, which were not chosen by reach and
    // may lie under something else.
    if (!isReachable(*view)) {
        if (why) *why = "a finger cannot reach " + named;
        return nullptr;
    }
    return view;
}

std::shared_ptr<View> Driver::controlNamed(const std::string& target, const std::function<bool(View&)>& isKind,
                                           const std::string& kind, std::string* why) const {
    std::vector<std::shared_ptr<View>> found;
    // Keeps the front-to-back order of findViews, so that found.front() is the frontmost view a
    // finger reaches.
    auto keep = [&](const std::vector<std::shared_ptr<View>>& views) {
        for (auto& v : views)
            if (isReachable(*v)) found.push_back(v);
    };
    auto none = [why](std::string text) -> std::shared_ptr<View> {
        if (why) *why = std::move(text);
        return nullptr;
    };
    if (target.empty()) {
        // With no name given, the answer must be the only one of its kind: two reachable switches
        // give the question "which", not the first of them.
        keep(findViews(isKind));
        if (found.size() == 1) return found.front();
        return none(found.empty() ? "there is no " + kind + " on the screen"
                                  : "which " + kind + "? name its row or #TAG");
    }
    if (const auto tag = tagOf(target)) {
        keep(findViews([&](View& v) { return isKind(v) && v.tag() == *tag; }));
    } else if (auto ip = rowNamed(target)) {
        // The scroll must come before the search, since only views that a finger reaches are kept.
        // When a row holds several controls of the kind, the first one found is the answer.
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
        // Only the label's direct parent is looked at. A label nested deeper in a tile is returned
        // as itself.
        auto parent = v->superview();
        out.push_back(parent && parent->role() == ViewRole::GridTile ? parent : v);
    }
    return out;
}

bool Driver::isTileNamed(View& v, const std::string& name) {
    if (v.role() != ViewRole::GridTile) return false;
    for (auto& sub : v.subviews())
        if (auto label = dynamic_cast<Label*>(sub.get()); label && label->isVisibleOnScreen() && label->text() == name)
            return true;
    // The tile's line is its kind, then the name it shows in quotes (escaped as every text of the
    // screen), then what else it shows.
    const std::string shown = quotedText(name);
    const std::string line = v.describeSelf();
    // When the line has no blank, find gives npos and adding 1 wraps it to 0, hence the test at >
    // 0. In a line such as Photo "Cat" new, at is 6, the quoted name fills 6 to 10, and position
    // 11 must be a blank or the end.
    const size_t at = line.find(' ') + 1;
    return at > 0 && line.compare(at, shown.size(), shown) == 0 &&
           (line.size() == at + shown.size() || line[at + shown.size()] == ' ');
}

namespace {
// Whether `root` or a view shown inside it answers `pred`.
bool showsView(View& root, const std::function<bool(View&)>& pred) {
    // A hidden or almost transparent view rules out everything inside it, so the walk stops here
    // without asking `pred`.
    if (root.isHidden() || root.alpha() < 0.01) return false;
    if (pred(root)) return true;
    for (auto& sub : root.subviews())
        if (showsView(*sub, pred)) return true;
    return false;
}

// The cell of `table` that `view` lies in; none when it lies in none of its rows.
std::optional<IndexPath> rowHolding(const TableView& table, std::shared_ptr<View> view) {
    // Starts with the view itself and climbs to the nearest cell around it.
    for (; view; view = view->superview())
        if (auto cell = std::dynamic_pointer_cast<TableViewCell>(view)) return table.indexPathForCell(*cell);
    return std::nullopt;
}
}  // namespace

std::shared_ptr<View> Driver::tileNamed(const std::string& name, Search search) const {
    auto named = [&name](View& v) { return isTileNamed(v, name); };
    auto t = table();
    // In sight, or in a row partly under a bar: the row is scrolled into view, as by its number.
    for (auto& tile : findViews(named)) {
        // A tile that stays covered even after its row is scrolled does not end the search;
        // another tile of the same name may be reachable. Without a table, or outside its rows,
        // there is nothing to scroll.
        if (isReachable(*tile)) return tile;
        if (auto ip = t ? rowHolding(*t, tile) : std::nullopt) {
            t->scrollToRowAtIndexPath(*ip, ScrollPosition::None, false);
            if (isReachable(*tile)) return tile;
        }
    }
    if (!t || search == Search::InSight) return nullptr;
    std::optional<IndexPath> row;
    // Only the row is remembered, not the tile's view: the look may draw no cell at all, and when
    // it does draw them it puts the list back afterwards. The tile is therefore searched for
    // afresh once its row is scrolled into view.
    const bool told = lookThroughNamesOutOfSight(t, [&](const IndexPath& ip, const RowNames& names) {
        if (std::find(names.tiles.begin(), names.tiles.end(), name) == names.tiles.end()) return false;
        row = ip;
        return true;
    });
    if (!told)
        lookThroughRowsOutOfSight(t, [&](const IndexPath& ip, TableViewCell& cell) {
            if (!showsView(cell, named)) return false;
            row = ip;
            return true;
        });
    if (!row) return nullptr;
    t->scrollToRowAtIndexPath(*row, ScrollPosition::None, false);
    return findReachableView(named);
}

bool Driver::tapScreenMiddle(int count) {
    auto vc = topViewController();
    auto w = window();
    if (!vc || !w || !vc->isViewLoaded()) return false;
    auto view = vc->view();
    // On a page of 320 by 480 with its origin at 0,0 the places are (160,240), (160,120),
    // (160,360), (80,240) and (240,240). With a button over the middle only, the tap lands at
    // (160,120).
    const Rect b = view->bounds();
    // A finger tapping the page lands on the page itself, beside a button in its middle (a video's
    // play button): the middle first, then the middles of its upper, lower, left and right parts.
    const Point places[] = {{b.midX(), b.midY()},
                            {b.midX(), b.minY() + b.height() / 4},
                            {b.midX(), b.maxY() - b.height() / 4},
                            {b.minX() + b.width() / 4, b.midY()},
                            {b.maxX() - b.width() / 4, b.midY()}};
    // Something in front of the page, such as an alert, gives a hit outside the page's view, and
    // that place is passed over.
    auto onPage = [&](const std::shared_ptr<View>& hit) {
        return hit && (hit == view || hit->isDescendantOfView(view.get()));
    };
    // Climbs from the view hit up to the page, so a label or picture inside a button counts as the
    // button. The page's own view is not tested.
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
    // Each tap is a full down and up at the same point, with i as its number in the run, so the
    // second tap of a double tap carries 2. The up touch takes its view from the down event after
    // that was sent, which ties the two together.
    for (int i = 1; i <= count; ++i) {
        Event down{{Touch{TouchPhase::Began, i, p, {}}}};
        w->sendEvent(down);
        Event up{{Touch{TouchPhase::Ended, i, p, down.touches[0].view}}};
        w->sendEvent(up);
    }
    return true;
}

}  // namespace platform::ui
