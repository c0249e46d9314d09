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

// The end of one making: its waiters are told what it made, or that nothing was made when it is
// dropped unrun or stopped (the server's stop took its waiters already).
class ShareWork::Listed {
public:
    Listed(ShareWork* work, std::string key, uint64_t id) : work_(work), key_(std::move(key)), id_(id) {}
    Listed(const Listed&) = delete;
    Listed& operator=(const Listed&) = delete;
    ~Listed() { tell(nullptr); }

    void tell(const Listing& listing) {
        std::vector<ListingReady> waiters;
        {
            platform::MutexLock lock(work_->mutex_);
            auto it = work_->makings_.find(key_);
            if (it == work_->makings_.end() || it->second.id != id_) return;
            waiters = std::move(it->second.waiters);
            work_->makings_.erase(it);
        }
        // A listing stopped half-way is no answer.
        const Listing answer = listing && listing->whole ? listing : nullptr;
        for (const auto& ready : waiters) ready(answer);
    }

private:
    ShareWork* const work_;
    const std::string key_;
    const uint64_t id_;
};

ShareWork::Queued ShareWork::list(const std::string& key, MakeListing make, ListingReady ready) {
    uint64_t serving = 0, id = 0;
    {
        platform::MutexLock lock(mutex_);
        if (stopped_) return Queued::Stopped;
        if (auto it = makings_.find(key); it != makings_.end()) {
            it->second.waiters.push_back(std::move(ready));
            return Queued::Yes;
        }
        if (makings_.size() >= kMaxListings) return Queued::Busy;
        id = ++nextMaking_;
        Making& making = makings_[key];
        making.id = id;
        making.waiters.push_back(std::move(ready));
        serving = serving_;
    }
    // Told when the task has run, or when it goes unrun.
    auto listed = std::make_shared<Listed>(this, key, id);
    listers_.add(unlessStoppedSince(serving, [listed, make = std::move(make)] { listed->tell(make()); }));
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
    std::map<std::string, Making> makings;
    {
        platform::MutexLock lock(mutex_);
        stopped_ = true;
        makings.swap(makings_);
    }
    // A question waits for the person: its job is abandoned, which withdraws it, and it ends at once.
    questionPool_.endJobs();
    work_.cancelAll();
    // A listing being made stops at its next item; its requests are answered by the server's stop.
    listers_.cancelAll();
    for (auto& [key, making] : makings)
        for (const auto& ready : making.waiters) ready(nullptr);
}
