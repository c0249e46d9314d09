#include "platform/http/HTTPDeferredResponse.h"

#include <microhttpd.h>

#include "platform/http/HTTPDeferredCompletion.h"

namespace platform::http {

HTTPDeferredResponse::HTTPDeferredResponse() : HTTPResponse(0), completion_(std::make_shared<Completion>()) {}

std::shared_ptr<HTTPDeferredResponse> HTTPDeferredResponse::create() {
    return std::shared_ptr<HTTPDeferredResponse>(new HTTPDeferredResponse);
}

HTTPDeferredResponse::~HTTPDeferredResponse() {
    // The work that held it went without an answer (a pool dropped its task unrun).
    completion_->finish({HTTPDataResponse::error(503), {}});
}

void HTTPDeferredResponse::complete(std::shared_ptr<HTTPResponse> response) {
    if (!response) response = HTTPDataResponse::error(404);
    completion_->finish({std::move(response), {}});
}

void HTTPDeferredResponse::completeWith(Maker make) { completion_->finish({nullptr, std::move(make)}); }

bool HTTPDeferredResponse::isAbandoned() const { return completion_->isAbandoned(); }

// ---- The server's side ----

bool HTTPDeferredResponse::Completion::finish(Answer answer) {
    MutexLock lock(mutex_);
    if (completed_) return false;
    completed_ = true;
    answer_ = std::move(answer);
    // Taken up again under the lock: once a stop has abandoned this answer (it takes the lock), its
    // connection is no longer set aside, whichever thread completed it.
    if (suspended_) {
        MHD_resume_connection(suspended_);
        suspended_ = nullptr;
    }
    return true;
}

bool HTTPDeferredResponse::Completion::suspend(MHD_Connection* connection) {
    MutexLock lock(mutex_);
    if (completed_) return false;
    MHD_suspend_connection(connection);
    suspended_ = connection;
    return true;
}

void HTTPDeferredResponse::Completion::abandon(std::shared_ptr<HTTPResponse> answer) {
    abandoned_ = true;
    finish({std::move(answer), {}});
}

HTTPDeferredResponse::Completion::Answer HTTPDeferredResponse::Completion::take() {
    MutexLock lock(mutex_);
    return std::move(answer_);
}

}  // namespace platform::http
