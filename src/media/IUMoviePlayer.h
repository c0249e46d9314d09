// IUMoviePlayer.h — what a movie player tells the screen that opened it: the play list ended (or
// the user closed the player). Main thread.
#pragma once
#include <string>

#include "platform/foundation/Value.h"

class IUMoviePlayer {
public:
    virtual ~IUMoviePlayer() = default;
    // `url` is the first file of the play list; `info` what the player reported (may be null).
    virtual void onFinishedPlayer(const std::string& url, const platform::Value& info) = 0;
};
