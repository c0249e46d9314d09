#include "wifishare/server/ShareWork.h"

ShareWork::Queued ShareWork::run(Task task) {
    uint64_t serving = 0;
    {
        platform::MutexLock lock(mutex_);
        if (stopped_) return Queued::Stopped;
        serving = serving_;
    }
    work_.add(unlessStoppedSince(serving, std::move(task)));
    return Queued::Yes;
}

// A task queued as a stop began (its queue already emptied) would run after the stop, when its
// browser has been answered already: it is dropped unrun instead, as the stop drops the queued ones.
ShareWork::Task ShareWork::unlessStoppedSince(uint64_t serving, Task task) {
    return [this, serving, task = std::move(task)] {
        {
            platform::MutexLock lock(mutex_);
            if (stopped_ || serving_ != serving) return;
        }
        task();
    };
}

ShareWork::Queued ShareWork::ask(Task task) {
    uint64_t serving = 0;
    {
        platform::MutexLock lock(mutex_);
        if (stopped_) return Queued::Stopped;
        if (questions_ >= kMaxQuestions) return Queued::Busy;
        ++questions_;
        serving = serving_;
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
    questionPool_.add([counted, task = unlessStoppedSince(serving, std::move(task))] { task(); });
    return Queued::Yes;
}

size_t ShareWork::questionCount() const {
    platform::MutexLock lock(mutex_);
    return questions_;
}

void ShareWork::start() {
    platform::MutexLock lock(mutex_);
    stopped_ = false;
    ++serving_;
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
