// HTTPDeferredResponse.h — an answer that is not ready when the connection's response hook returns:
// one that needs a picture decoded, a file exported or a person's answer at the device. The hook
// makes one, hands it to the work that makes the answer (a job, a pool's task) and returns it. The
// server then sets the connection aside: no serving thread waits for the answer, and it goes on
// serving every other connection. Once the work completes the deferred answer (from any thread),
// the connection is taken up again on its own serving thread and the answer goes out as any other:
// prepareResponseHeaders runs on it, then requestCompleted. Thread-safe.
//
// The contract:
//  - The first completion counts; later ones change nothing. A deferred answer that is never
//    completed, its last holder gone (the work was dropped unrun), is answered 503.
//  - complete(response) gives the answer itself. completeWith(make) gives a function that the
//    connection's serving thread runs to make the answer, with everything a response hook may rely
//    on (the connection object is there, its hooks run nowhere else): the work itself must not touch
//    the connection, which it does not own, while `make` may.
//  - While the connection is set aside, the client's requests that follow on it wait, it does not
//    time out, and a client that goes away is noticed only once the answer goes out.
//  - When the server stops, every deferred answer not completed by then is answered 503 at once and
//    abandoned: isAbandoned() turns true, and a completion afterwards changes nothing. Work that
//    owes a better answer (a refusal in place of a question it withdraws) ends before the server
//    stops, through its owner. No connection stays set aside when stop() returns.
//  - Given to nothing but the server (a hook that answers otherwise in the end), it is simply
//    dropped: its work's completion then goes nowhere.
#pragma once
#include <functional>
#include <memory>

#include "platform/http/HTTPResponse.h"

namespace platform::http {

class HTTPDeferredResponse : public HTTPResponse {
public:
    using Maker = std::function<std::shared_ptr<HTTPResponse>()>;

    static std::shared_ptr<HTTPDeferredResponse> create();
    // Not completed: answered 503.
    ~HTTPDeferredResponse() override;
    HTTPDeferredResponse(const HTTPDeferredResponse&) = delete;
    HTTPDeferredResponse& operator=(const HTTPDeferredResponse&) = delete;

    // Completes with `response` (null: 404, as a hook's null answer).
    void complete(std::shared_ptr<HTTPResponse> response);
    // Completes with `make`, which the connection's serving thread runs to make the answer.
    void completeWith(Maker make);
    // Whether the answer is wanted no more: the server stopped and answered it itself.
    bool isAbandoned() const;

    // What the server and the work share (its operations are the server's: HTTPServer.cpp).
    class Completion;
    const std::shared_ptr<Completion>& completion() const { return completion_; }

private:
    HTTPDeferredResponse();
    std::shared_ptr<Completion> completion_;
};

}  // namespace platform::http
