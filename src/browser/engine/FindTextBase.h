// FindTextBase.h — a search job over several texts: each text is searched by one task on the job's
// pool (at most five at a time, in the order of the texts) and the hits are collected per text
// under a tag made from the text's identifier. execute() blocks its caller until every task has
// ended (never on the main thread), then tells the delegate. "FileFindReplaceCancelNotification"
// cancels every live job: tasks not started never run, running ones stop at their next hit (plain)
// or their next check of the match (regular expressions).
//
// FindTextInStrings searches the options' sourceObjects; FileTextInProject carries a list of files
// for a search over files that is not built (its execute does nothing).
//
// Thread-safe: the results change only under the job's lock; read them after execute().
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/engine/FindTextItem.h"
#include "browser/engine/FindTextOptions.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/JobPool.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/NotificationCenter.h"

class FindTextBase;

// Told when a job's run has ended (on the thread that ran execute()).
class IFindTextBase {
public:
    virtual ~IFindTextBase() = default;
    virtual void onFinishFindText(FindTextBase& job) = 0;
};

class FindTextBase : public std::enable_shared_from_this<FindTextBase> {
public:
    static constexpr const char* kCancelNotification = "FileFindReplaceCancelNotification";
    static constexpr int kConcurrentOperations = 5;
    using Items = std::vector<std::shared_ptr<FindTextItem>>;

    virtual ~FindTextBase();
    FindTextBase(const FindTextBase&) = delete;
    FindTextBase& operator=(const FindTextBase&) = delete;

    virtual void execute() {}
    virtual void executeFinished() {}
    void cancel();
    bool isCancelled() const { return cancelled_.load(); }
    virtual Items firstFindResult() const { return {}; }
    // One text's report: hits (none on error), its tag, and its error.
    virtual void onFinished(Items hits, uint64_t tag, const std::optional<platform::Error>& error);

    // ---- Results (read after execute) ----
    uint64_t findResultNumber() const;
    std::map<uint64_t, Items> tagResults() const;
    std::map<uint64_t, std::string> tagSource() const;
    // The tags of the texts with hits, in the order their searches finished.
    std::vector<uint64_t> resultsObjects() const;
    std::optional<platform::Error> error() const;
    const std::shared_ptr<FindTextOptions>& findTextOptions() const { return options_; }

protected:
    FindTextBase(std::shared_ptr<FindTextOptions> options, std::weak_ptr<IFindTextBase> delegate);
    void initQueue();
    template <class Job, class... Args>
    static std::shared_ptr<Job> make(Args&&... args) {
        std::shared_ptr<Job> job(new Job(std::forward<Args>(args)...));
        job->initQueue();
        return job;
    }

    platform::JobPool pool_{"FindText", kConcurrentOperations, platform::JobPool::Order::OldestFirst};
    std::shared_ptr<FindTextOptions> options_;
    std::weak_ptr<IFindTextBase> delegate_;
    mutable platform::Mutex mutex_;
    uint64_t findResultNumber_ PZ_GUARDED_BY(mutex_) = 0;
    std::map<uint64_t, Items> tagResults_ PZ_GUARDED_BY(mutex_);
    std::map<uint64_t, std::string> tagSource_ PZ_GUARDED_BY(mutex_);
    std::vector<uint64_t> resultsObjects_ PZ_GUARDED_BY(mutex_);
    std::optional<platform::Error> error_ PZ_GUARDED_BY(mutex_);
    std::atomic<bool> cancelled_{false};

private:
    platform::NotificationCenter::Token observer_{};
};

class FindTextInStrings : public FindTextBase {
public:
    static std::shared_ptr<FindTextInStrings> instanceWithOptions(std::shared_ptr<FindTextOptions> options,
                                                                  std::weak_ptr<IFindTextBase> delegate = {}) {
        return make<FindTextInStrings>(std::move(options), std::move(delegate));
    }
    void execute() override;
    void executeFinished() override;
    void onFinished(Items hits, uint64_t tag, const std::optional<platform::Error>& error) override;
    // The hits of the text whose tag is 0.
    Items firstFindResult() const override;

private:
    using FindTextBase::FindTextBase;
    friend class FindTextBase;
};

class FileTextInProject : public FindTextBase {
public:
    static std::shared_ptr<FileTextInProject> instanceWithFiles(std::vector<std::string> files,
                                                                std::shared_ptr<FindTextOptions> options) {
        auto job = make<FileTextInProject>(std::move(options), std::weak_ptr<IFindTextBase>());
        job->files_ = std::move(files);
        return job;
    }
    const std::vector<std::string>& files() const { return files_; }

private:
    using FindTextBase::FindTextBase;
    friend class FindTextBase;
    std::vector<std::string> files_;
};
