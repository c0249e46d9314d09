#include "wifishare/server/ShareWork.h"

ShareWork::Queued ShareWork::run(Task task) {
    {
        platform::MutexLock lock(mutex_);
        if (stopped_) return Queued::Stopped;
    }
    work_.add(std::move(task));
    return Queued::Yes;
}

ShareWork::Queued ShareWork::ask(Task task) {
    {
        platform::MutexLock lock(mutex_);
        if (stopped_) return Queued::Stopped;
        if (questions_ >= kMaxQuestions) return Queued::Busy;
        ++questions_;
    }
    // Counted until the task has run or has been dropped unrun.
    struct Counted {
        explicit Counted(ShareWork* w) : work(w) {}
        Counted(const Counted&) = delete;
        Counted& operator=(const Counted&) = delete;
        ~Counted() {
            platform::MutexLock lock(work->mutex_);
            --work->questions_;
        }
        ShareWork* work;
    };
    auto counted = std::make_shared<Counted>(this);
    questionPool_.add([counted, task = std::move(task)] { task(); });
    return Queued::Yes;
}

size_t ShareWork::questionCount() const {
    platform::MutexLock lock(mutex_);
    return questions_;
}

void ShareWork::start() {
    platform::MutexLock lock(mutex_);
    stopped_ = false;
}

void ShareWork::stop() {
    {
        platform::MutexLock lock(mutex_);
        stopped_ = true;
    }
    // A question waits for the person: its job is abandoned, which withdraws it, and it ends at once.
    questionPool_.endJobs();
    work_.cancelAll();
}
