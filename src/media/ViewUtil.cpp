/*
 * Helpers shared by screens: one opens the player over a presenter, one turns play-list entries
 * into file paths for both movie players, and one shows a fading notice. They keep no state of
 * their own; the notice label is stored in the screen it is shown on.
 */
#include "media/ViewUtil.h"

#include "Common/Utils/resources/BundleUtil.h"
#include "app/screens/BaseUIViewController.h"
#include "media/UMoviePlayer.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Animation.h"
#include "platform/ui/views/TextMetrics.h"

namespace ui = platform::ui;

std::shared_ptr<UMoviePlayer> ViewUtil::openMediaController(const std::string& url,
                                                            const std::vector<std::string>& files,
                                                            ui::ViewController& presenter,
                                                            std::weak_ptr<IUMoviePlayer> delegate) {
    auto player = UMoviePlayer::instanceWithFiles(files, url);
    // Set before presenting, so the player has its delegate from the start. The player holds it
    // weakly, so the caller must keep it alive.
    player->setDelegate(std::move(delegate));
    presenter.presentViewController(player, true);
    return player;
}

std::string ViewUtil::filePathOfEntry(const std::string& entry) {
    // Tests for a prefix: "/music/file:1.mp3" is returned as it is. An address that yields no path
    // also falls through unchanged.
    if (entry.rfind("file:", 0) == 0)
        if (auto path = platform::URL::filePathOf(entry)) return *path;
    return entry;
}

void ViewUtil::createNoticeView(BaseUIViewController& screen, const std::string& key,
                                std::function<void(bool finished)> didStop) {
    const double size = platform::Device::idiom() == platform::UserInterfaceIdiom::Pad ? 25 : 20;
    const auto font = ui::Font::boldSystemFont(size);
    auto view = screen.view();
    const double w = view->bounds().size.width, h = view->bounds().size.height;
    auto label = screen.noticeLbl();
    if (!label) {
        label = ui::Label::create({0, h / 2 - 30, w, 60});
        label->setCornerRadius(10);
        label->setAutoresizingMask(ui::FlexibleAll);
        label->setLineBreakMode(0);
        label->setTextColor(platform::Color::rgb(0, 0, 255));
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setNumberOfLines(0);
        screen.setNoticeLbl(label);
        view->addSubview(label);
    }
    // Font, text and frame are set on each call, since a reused label may have shown another text.
    label->setFont(font);
    const std::string text = FileBundleLocalizedString(key);
    // Measured at w - 10, the label's own width, so the wrapping matches. With h 600 and text
    // height 50 the label is 80 high and runs from 260 to 340, centred on 300.
    const double textHeight = ui::TextMetrics::sizeOfText(text, font, w - 10).height;
    label->setFrame({5, h / 2 - (textHeight + 30) / 2, w - 10, textHeight + 30});
    label->setText(text);
    label->setAlpha(0.7);
    ui::Animation::animate(
        2.0, [label] { label->setAlpha(1.0); }, std::move(didStop));
}
