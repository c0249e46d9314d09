// ViewUtil.h — how a screen opens the audio and video player, and a transient notice in the middle
// of a base screen. Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/IUMoviePlayer.h"
#include "platform/ui/controllers/ViewController.h"

class BaseUIViewController;
class UMoviePlayer;

class ViewUtil {
public:
    ViewUtil() = delete;

    // Presents the player on `url` with `files` as its play list over `presenter` (animated, not
    // in a navigation stack); `delegate` hears of the end of the list. Answers the player.
    static std::shared_ptr<UMoviePlayer> openMediaController(const std::string& url,
                                                             const std::vector<std::string>& files,
                                                             platform::ui::ViewController& presenter,
                                                             std::weak_ptr<IUMoviePlayer> delegate = {});

    // A play-list entry as a file path: the path of a "file:" address, else the entry itself.
    static std::string filePathOfEntry(const std::string& entry);

    // The localized text of `key` in a label across the middle of `screen` (made once and kept as
    // its notice label), fading from 0.7 to full over 2.0 seconds; `didStop` runs at the end.
    static void createNoticeView(BaseUIViewController& screen, const std::string& key,
                                 std::function<void(bool finished)> didStop = {});
};
