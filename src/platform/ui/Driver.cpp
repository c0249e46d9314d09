#include "platform/ui/Driver.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/AlertRegistry.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/TabBarController.h"
#include "platform/ui/views/TextField.h"

namespace platform::ui {

Driver::Driver(std::shared_ptr<Window> window) : window_(std::move(window)) {}

std::shared_ptr<Window> Driver::window() const { return window_ ? window_ : Application::shared().keyWindow(); }

namespace {
// Descends through the selected tab and the top of stacks to the content screen.
std::shared_ptr<ViewController> contentOf(std::shared_ptr<ViewController> vc) {
    while (vc) {
        if (auto tab = std::dynamic_pointer_cast<TabBarController>(vc)) {
            if (!tab->selectedViewController()) break;
            vc = tab->selectedViewController();
        } else if (auto nav = std::dynamic_pointer_cast<NavigationController>(vc)) {
            if (!nav->topViewController()) break;
            vc = nav->topViewController();
        } else {
            break;
        }
    }
    return vc;
}

std::shared_ptr<ViewController> topPresented(std::shared_ptr<ViewController> vc) {
    while (vc && vc->presentedViewController()) vc = vc->presentedViewController();
    return vc;
}

std::shared_ptr<View> search(const std::shared_ptr<View>& v, const std::function<bool(View&)>& pred) {
    if (!v || v->isHidden() || v->alpha() < 0.01) return nullptr;
    if (pred(*v)) return v;
    for (auto& sub : v->subviews())
        if (auto found = search(sub, pred)) return found;
    return nullptr;
}
}  // namespace

std::shared_ptr<ViewController> Driver::topViewController() const {
    auto w = window();
    if (!w) return nullptr;
    return contentOf(topPresented(w->rootViewController()));
}

std::shared_ptr<View> Driver::findView(const std::function<bool(View&)>& pred) const {
    auto w = window();
    if (!w) return nullptr;
    w->layoutIfNeeded();
    // Front to back: what lies over the screen is found first.
    auto subs = w->subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (auto found = search(*it, pred)) return found;
    return nullptr;
}

std::shared_ptr<TableView> Driver::table() const {
    auto top = topViewController();
    if (!top) return nullptr;
    top->view()->layoutIfNeeded();
    return std::static_pointer_cast<TableView>(
        search(top->view(), [](View& v) { return dynamic_cast<TableView*>(&v) != nullptr; }));
}

bool Driver::tapView(const std::shared_ptr<View>& view, int tapCount) {
    auto w = window();
    if (!view || !w || view->window() != w) return false;
    Rect b = view->bounds();
    Point p = view->convertToWindow({b.midX(), b.midY()});
    for (int i = 1; i <= tapCount; ++i) {
        Event down{{Touch{TouchPhase::Began, i, p, {}}}};
        w->sendEvent(down);
        auto hit = down.touches[0].view.lock();
        Event up{{Touch{TouchPhase::Ended, i, p, hit}}};
        w->sendEvent(up);
        if (i == tapCount) return hit && hit->isDescendantOfView(view.get());
    }
    return false;
}

bool Driver::tapRow(int64_t section, int64_t row) {
    auto t = table();
    if (!t || !t->isValid({section, row})) return false;
    t->scrollToRowAtIndexPath({section, row}, ScrollPosition::None, false);
    auto cell = t->cellForRowAtIndexPath({section, row});
    return cell && tapView(cell);
}

bool Driver::tapRowWithText(const std::string& text) {
    auto t = table();
    if (!t) return false;
    for (auto& cell : t->visibleCells())
        if (cell->textLabel()->text() == text) return tapView(cell);
    return false;
}

bool Driver::tapAccessory(int64_t section, int64_t row) {
    auto t = table();
    if (!t || !t->isValid({section, row})) return false;
    t->tapAccessory({section, row});
    return true;
}

bool Driver::swipeToDelete(int64_t section, int64_t row) {
    auto t = table();
    if (!t || !t->swipeToDelete({section, row})) return false;
    t->confirmDelete();
    return true;
}

bool Driver::tapButton(const std::string& title) {
    auto v = findView([&](View& v) {
        auto b = dynamic_cast<Button*>(&v);
        return b && b->currentTitle() == title;
    });
    return v && tapView(v);
}

bool Driver::tapButtonWithTag(int64_t tag) {
    auto v = findView([&](View& v) { return dynamic_cast<Button*>(&v) && v.tag() == tag; });
    return v && tapView(v);
}

std::shared_ptr<BarButtonItem> Driver::findBarItem(const std::function<bool(BarButtonItem&)>& pred) const {
    auto top = topViewController();
    if (!top) return nullptr;
    auto nav = top->navigationController();
    if (nav && !nav->isNavigationBarHidden()) {
        if (auto back = nav->backItem(); back && pred(*back)) return back;
        for (auto* items : {&top->navigationItem().leftBarButtonItems(), &top->navigationItem().rightBarButtonItems()})
            for (auto& i : *items)
                if (pred(*i)) return i;
    }
    // A toolbar that ignores touches (a busy screen's) takes no tap.
    if (nav && !nav->isToolbarHidden() && nav->toolbar()->isUserInteractionEnabled())
        for (auto& i : top->toolbarItems())
            if (pred(*i)) return i;
    return nullptr;
}

bool Driver::tapBarItem(const std::string& title) {
    auto item = findBarItem([&](BarButtonItem& i) {
        if (i.title() == title) return true;
        if (auto b = std::dynamic_pointer_cast<Button>(i.customView())) return b->currentTitle() == title;
        return !i.image().name.empty() && i.image().name == title;
    });
    return item && item->tap();
}

bool Driver::tapBarItemWithTag(int64_t tag) {
    auto item = findBarItem([&](BarButtonItem& i) { return i.tag() == tag; });
    return item && item->tap();
}

bool Driver::back() {
    auto top = topViewController();
    auto nav = top ? top->navigationController() : nullptr;
    auto item = nav ? nav->backItem() : nullptr;
    return item && item->tap();
}

bool Driver::tapTab(int64_t index) {
    auto w = window();
    auto root = w ? topPresented(w->rootViewController()) : nullptr;
    auto tab = std::dynamic_pointer_cast<TabBarController>(root);
    return tab && tab->tapTab(index);
}

bool Driver::typeInto(const std::string& placeholder, const std::string& text) {
    auto v = findView([&](View& v) {
        auto f = dynamic_cast<TextField*>(&v);
        return f && f->placeholder() == placeholder;
    });
    if (!v) return false;
    std::static_pointer_cast<TextField>(v)->replaceText(text);
    return true;
}

bool Driver::typeIntoTag(int64_t tag, const std::string& text) {
    auto v = findView([&](View& v) { return dynamic_cast<TextField*>(&v) && v.tag() == tag; });
    if (!v) return false;
    std::static_pointer_cast<TextField>(v)->replaceText(text);
    return true;
}

std::shared_ptr<AlertController> Driver::topAlert() const { return AlertRegistry::shared().top(); }

bool Driver::typeIntoAlert(size_t fieldIndex, const std::string& text) {
    auto a = topAlert();
    auto f = a ? a->textFieldAtIndex(fieldIndex) : nullptr;
    if (!f) return false;
    f->replaceText(text);
    return true;
}

bool Driver::answerAlert(int64_t buttonIndex) {
    auto a = topAlert();
    if (!a || buttonIndex < 0 || buttonIndex >= a->numberOfButtons()) return false;
    a->pressButton(buttonIndex);
    return true;
}

bool Driver::answerAlert(const std::string& buttonTitle) {
    auto a = topAlert();
    auto index = a ? a->indexOfButton(buttonTitle) : std::nullopt;
    return index && answerAlert(*index);
}

bool Driver::rotate(InterfaceOrientation to) {
    auto w = window();
    auto root = w ? w->rootViewController() : nullptr;
    if (!root) return false;
    auto asked = topPresented(root);
    if (!asked->shouldAutorotate() || !asked->shouldAutorotateToInterfaceOrientation(to)) return false;
    auto& app = Application::shared();
    InterfaceOrientation from = app.statusBarOrientation();
    if (from == to) return true;
    root->notifyWillRotate(to, 0.3);
    app.setStatusBarOrientation(to);
    auto s = Device::screenSize();
    double shortSide = std::min(s.width, s.height), longSide = std::max(s.width, s.height);
    Size size = isLandscape(to) ? Size{longSide, shortSide} : Size{shortSide, longSide};
    w->setFrame({0, 0, size.width, size.height});
    for (auto& sub : w->subviews()) sub->setFrame({0, 0, size.width, size.height});
    w->layoutIfNeeded();
    root->notifyDidRotate(from);
    return true;
}

size_t Driver::pump() { return RunLoop::main().pump(); }

void Driver::advance(double seconds) { RunLoop::main().advance(seconds); }

bool Driver::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
    return RunLoop::main().runUntil(done, timeoutSeconds);
}

void Driver::describeController(const std::shared_ptr<ViewController>& vc, std::string& out) const {
    if (auto tab = std::dynamic_pointer_cast<TabBarController>(vc)) {
        if (auto sel = tab->selectedViewController()) describeController(sel, out);
        std::string bar = tab->describeTabBar();
        if (!bar.empty()) out += bar + "\n";
        return;
    }
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(vc)) {
        std::string bar = nav->describeNavigationBar();
        if (!bar.empty()) out += bar + "\n";
        if (auto top = nav->topViewController()) describeController(top, out);
        if (!nav->isToolbarHidden()) out += nav->toolbar()->describeSelf() + "\n";
        return;
    }
    vc->view()->describe(out, 0);
}

std::string Driver::dumpScreen() const {
    std::string out;
    auto w = window();
    if (w) {
        w->layoutIfNeeded();
        // The screens: the root and what it presents, each view mapped to its screen.
        std::vector<std::shared_ptr<ViewController>> screens;
        for (auto vc = w->rootViewController(); vc; vc = vc->presentedViewController()) screens.push_back(vc);
        auto screenOf = [&](const std::shared_ptr<View>& v) -> std::shared_ptr<ViewController> {
            for (auto& s : screens)
                if (s->isViewLoaded() && s->view() == v) return s;
            return nullptr;
        };
        // Only what is at or above the topmost screen can be seen.
        const auto& subs = w->subviews();
        size_t start = 0;
        for (size_t i = 0; i < subs.size(); ++i)
            if (screenOf(subs[i])) start = i;
        for (size_t i = start; i < subs.size(); ++i) {
            if (subs[i]->isHidden() || subs[i]->alpha() < 0.01) continue;
            if (auto vc = screenOf(subs[i])) describeController(vc, out);
            else subs[i]->describe(out, 0);
        }
    }
    for (auto& alert : AlertRegistry::shared().alerts()) alert->describe(out, 0);
    return out;
}

}  // namespace platform::ui
