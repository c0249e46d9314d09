/*
 * Searches a list of texts on a job pool and gathers the hits by tag. execute() queues one task
 * per text and blocks; each task works on its own copy of the text and options and reports through
 * onFinished(), which writes the results under mutex_. When the pool is idle, executeFinished()
 * drops the options and tells the delegate. Queued tasks and the cancel observer hold the job
 * weakly, so they do not keep it alive.
 */
#include "browser/engine/FindTextBase.h"

#include <functional>

#include "browser/engine/FindTextInString.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Thread.h"

namespace {
constexpr const char* kLogClass = "FindTextBase";
}

FindTextBase::FindTextBase(std::shared_ptr<FindTextOptions> options, std::weak_ptr<IFindTextBase> delegate)
    : options_(std::move(options)), delegate_(std::move(delegate)) {}

FindTextBase::~FindTextBase() {
    PZ_LOG(kLogClass, __func__, "released");
    if (observer_) platform::NotificationCenter::defaultCenter().removeObserver(observer_);
    pool_.endJobs();
}

// shared_from_this() needs an owning shared_ptr, which does not exist yet in the constructor, so
// make() calls this afterwards.
void FindTextBase::initQueue() {
    std::weak_ptr<FindTextBase> weak = shared_from_this();
    observer_ = platform::NotificationCenter::defaultCenter().addObserver(
        kCancelNotification,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->cancel();
        },
        std::weak_ptr<const void>(weak));
}

void FindTextBase::cancel() {
    platform::MutexLock lock(mutex_);
    cancelled_ = true;
    pool_.cancelAll();
}

// Keeps the latest error; a report without one leaves an earlier error standing.
void FindTextBase::onFinished(Items hits, uint64_t tag, const std::optional<platform::Error>& error) {
    (void)hits, (void)tag;
    platform::MutexLock lock(mutex_);
    if (error) error_ = error;
}

uint64_t FindTextBase::findResultNumber() const {
    platform::MutexLock lock(mutex_);
    return findResultNumber_;
}

// The map is copied under the lock, but its FindTextItem objects stay shared with the job.
std::map<uint64_t, FindTextBase::Items> FindTextBase::tagResults() const {
    platform::MutexLock lock(mutex_);
    return tagResults_;
}

std::map<uint64_t, std::string> FindTextBase::tagSource() const {
    platform::MutexLock lock(mutex_);
    return tagSource_;
}

std::vector<uint64_t> FindTextBase::resultsObjects() const {
    platform::MutexLock lock(mutex_);
    return resultsObjects_;
}

std::optional<platform::Error> FindTextBase::error() const {
    platform::MutexLock lock(mutex_);
    return error_;
}

void FindTextInStrings::execute() {
    auto caller = platform::Thread::current();
    auto options = options_;
    if (!options) return;
    const size_t n = options->sourceObjects.size();
    std::weak_ptr<FindTextBase> weak = shared_from_this();
    for (size_t i = 0; i < n && !(caller && caller->isCancelled()) && !isCancelled(); ++i) {
        // Without identifiers the tag is the index, so the first text gets 0, the tag
        // firstFindResult() looks up. Identifiers must differ: with equal ones the later hits
        // replace the earlier in tagResults_.
        const uint64_t tag = i < options->sourceObjectsId.size()
                                 ? uint64_t(std::hash<std::string>{}(options->sourceObjectsId[i]))
                                 : uint64_t(i);
        {
            platform::MutexLock lock(mutex_);
            tagSource_[tag] = i < options->sourceURLs.size() ? options->sourceURLs[i] : std::string();
        }
        const std::string source = options->sourceObjects[i];
        // Each task searches with its own copy of the options (the regular-expression search may
        // rewrite the pattern).
        pool_.add([weak, source, tag, opts = *options]() mutable {
            auto self = weak.lock();
            if (!self) return;
            platform::Error err;
            err.code = 0;
            auto hits = FindTextInString::findTextItems(source, opts, &err, [weak] {
                auto s = weak.lock();
                return !s || s->isCancelled();
            });
            std::optional<platform::Error> error;
            // Failure is told by a non-empty domain; the code is not looked at.
            if (!err.domain.empty()) error = err;
            self->onFinished(std::move(hits), tag, error);
        });
    }
    // A cancelled run comes through here too, so the delegate is told in either case.
    pool_.waitUntilIdle();
    executeFinished();
}

// Empties the texts in the options object itself, which others may still hold. With options_ then
// null, a second execute() returns at once without telling the delegate, and findTextOptions() is
// already null during the delegate's call.
void FindTextInStrings::executeFinished() {
    if (options_) {
        options_->sourceObjects.clear();
        options_->sourceObjectsId.clear();
    }
    options_.reset();
    if (auto d = delegate_.lock()) d->onFinishFindText(*this);
}

FindTextBase::Items FindTextInStrings::firstFindResult() const {
    platform::MutexLock lock(mutex_);
    auto it = tagResults_.find(0);
    return it == tagResults_.end() ? Items{} : it->second;
}

void FindTextInStrings::onFinished(Items hits, uint64_t tag, const std::optional<platform::Error>& error) {
    platform::MutexLock lock(mutex_);
    if (error) {
        error_ = error;
        return;
    }
    if (hits.empty()) return;
    resultsObjects_.push_back(tag);
    // Must come before the move below: texts with 3 and 2 hits add up to 5.
    findResultNumber_ += hits.size();
    tagResults_[tag] = std::move(hits);
}
