// HTTPDeferredCompletion.h — the server's side of a deferred answer (HTTPDeferredResponse.h): the
// answer once it is known, and the connection set aside for it, which the first completion takes up
// again. Only the server and HTTPDeferredResponse use it. Thread-safe.
#pragma once
#include <atomic>
#include <memory>

#include "platform/foundation/Mutex.h"
#include "platform/http/HTTPDeferredResponse.h"

struct MHD_Connection;

namespace platform::http {

class HTTPDeferredResponse::Completion {
public:
    // The answer, once completed: a response, or the function that makes it.
    struct Answer {
        std::shared_ptr<HTTPResponse> response;
        Maker make;
    };

    // The first completion counts: it keeps the answer and, when its connection is set aside, takes
    // it up again. Whether this one counted.
    bool finish(Answer answer);
    // From the connection's access handler: sets the connection aside unless the answer is known
    // already; whether it did.
    bool suspend(MHD_Connection* connection);
    // The server stops: answered with `answer` unless completed already, and abandoned.
    void abandon(std::shared_ptr<HTTPResponse> answer);
    bool isAbandoned() const { return abandoned_; }
    // The answer, for the connection taken up again (or never set aside).
    Answer take();

private:
    Mutex mutex_;
    bool completed_ PZ_GUARDED_BY(mutex_) = false;
    // The connection set aside for the answer; null once taken up again (or never set aside).
    MHD_Connection* suspended_ PZ_GUARDED_BY(mutex_) = nullptr;
    Answer answer_ PZ_GUARDED_BY(mutex_);
    std::atomic<bool> abandoned_{false};
};

}  // namespace platform::http
