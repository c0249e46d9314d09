/*
 * Answers authentication requests from process-wide settings in place of a sensor.
 * evaluatePolicy() records the request and reads the settings under one lock, then delivers a
 * fixed outcome or, in Ask mode, moves to the main thread to put the question to the asker. A
 * question that finds no asker is kept in a single slot until setAsker() takes it. Replies run on
 * threads of their own, and both replies and askers are called with the mutex released, so they
 * may call back into these functions.
 */
#include "platform/auth/LocalAuthentication.h"

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "platform/foundation/JobOwner.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"

namespace {
constexpr const char* kLogClass = "LocalAuthentication";
}  // namespace

namespace platform {

namespace {
struct Question {
    std::string reason;
    // Shared so that the callbacks carrying the question copy a pointer and not the caller's
    // function with its captures.
    std::shared_ptr<LocalAuthentication::Reply> reply;
};

struct Settings {
    Mutex mutex;
    bool available PZ_GUARDED_BY(mutex) = false;
    LocalAuthentication::Answer answer PZ_GUARDED_BY(mutex) = LocalAuthentication::Answer::Approve;
    LocalAuthentication::Asker asker PZ_GUARDED_BY(mutex);
    std::optional<Question> waiting PZ_GUARDED_BY(mutex);  // asked while nobody could answer
    uint64_t evaluations PZ_GUARDED_BY(mutex) = 0;
    std::string lastReason PZ_GUARDED_BY(mutex);
};

Settings& settings() {
    // Built on first use, which the language makes thread-safe, so callers on different threads
    // get the same finished object.
    static Settings s;
    return s;
}

std::atomic<int> gPendingReplies{0};

Error makeError(int64_t code) { return Error{LocalAuthentication::kErrorDomain, code, {}}; }

// The threads the replies run on, ended with the program.
JobOwner& replies() {
    // Held by a plain pointer and not deleted, so no static destructor takes it away from reply
    // threads at exit.
    static JobOwner* owner = new JobOwner("LocalAuthentication");
    return *owner;
}

// Runs `reply` on a new thread; counted as pending from now until it has returned.
void deliver(const std::shared_ptr<LocalAuthentication::Reply>& reply, bool success, int64_t code) {
    // Raised before the thread starts; if the job raised it, pendingReplies() could read zero
    // between the decision and the reply.
    ++gPendingReplies;
    replies().start(
        [reply, success, code] {
            // An empty reply is skipped but still counted down. On success `code` is ignored.
            if (*reply) (*reply)(success, success ? Error{} : makeError(code));
            --gPendingReplies;
        },
        "LocalAuthentication");
}

// Puts the question to a person; each question is answered once. On the main thread.
void ask(const LocalAuthentication::Asker& asker, const Question& q) {
    auto reply = q.reply;
    // Shared because std::function can be copied, and each copy of the callback must see the same
    // flag.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    asker(q.reason, [reply, answered](bool approved) {
        // exchange() returns the old value: the first call gets false and delivers, later ones get
        // true and stop, even from another thread.
        if (answered->exchange(true)) return;
        deliver(reply, approved, LocalAuthentication::kErrorAuthenticationFailed);
    });
}
}  // namespace

void LocalAuthentication::setAvailable(bool available) {
    MutexLock lock(settings().mutex);
    settings().available = available;
}

bool LocalAuthentication::isAvailable() {
    MutexLock lock(settings().mutex);
    return settings().available;
}

void LocalAuthentication::setAnswer(Answer answer) {
    MutexLock lock(settings().mutex);
    settings().answer = answer;
}

LocalAuthentication::Answer LocalAuthentication::answer() {
    MutexLock lock(settings().mutex);
    return settings().answer;
}

bool LocalAuthentication::setMode(std::string_view mode) {
    if (mode == "none") {
        // The stored answer is kept, so a later setAvailable(true) brings it back into force.
        setAvailable(false);
        return true;
    }
    Answer a;
    if (mode == "approve") a = Answer::Approve;
    else if (mode == "deny") a = Answer::Deny;
    else if (mode == "ask") a = Answer::Ask;
    else return false;
    // Both fields change under one lock, so an evaluation can't find the sensor available with the
    // former answer.
    MutexLock lock(settings().mutex);
    settings().available = true;
    settings().answer = a;
    return true;
}

void LocalAuthentication::setAsker(Asker asker) {
    std::optional<Question> waiting;
    {
        MutexLock lock(settings().mutex);
        settings().asker = asker;
        // Clearing the asker leaves the question waiting. Otherwise the slot is emptied under the
        // lock, so two askers can't take the same question.
        if (asker) waiting = std::exchange(settings().waiting, std::nullopt);
    }
    // The question goes to the asker given in this call, even if another is set before the main
    // thread gets to it.
    if (waiting) performOnMain([asker, q = std::move(*waiting)] { ask(asker, q); }, false);
}

bool LocalAuthentication::hasWaitingQuestion() {
    MutexLock lock(settings().mutex);
    return settings().waiting.has_value();
}

uint64_t LocalAuthentication::evaluationCount() {
    MutexLock lock(settings().mutex);
    return settings().evaluations;
}

std::string LocalAuthentication::lastReason() {
    MutexLock lock(settings().mutex);
    return settings().lastReason;
}

int LocalAuthentication::pendingReplies() { return gPendingReplies.load(); }

// gPendingReplies is left alone, because replies already started will still count it down.
void LocalAuthentication::reset() {
    MutexLock lock(settings().mutex);
    settings().available = false;
    settings().answer = Answer::Approve;
    settings().asker = nullptr;
    settings().waiting.reset();
    settings().evaluations = 0;
    settings().lastReason.clear();
}

bool LocalAuthentication::canEvaluatePolicy(Policy policy, Error* error) const {
    bool can = policy == Policy::DeviceOwnerAuthenticationWithBiometrics && isAvailable();
    if (!can && error) *error = makeError(kErrorTouchIDNotAvailable);
    return can;
}

void LocalAuthentication::evaluatePolicy(Policy policy, const std::string& localizedReason, Reply reply) {
    auto shared = std::make_shared<Reply>(std::move(reply));
    Answer a;
    bool available;
    {
        MutexLock lock(settings().mutex);
        ++settings().evaluations;
        settings().lastReason = localizedReason;
        // Read together with the answer, so the decision rests on one state of the settings,
        // whatever changes afterwards.
        available = settings().available && policy == Policy::DeviceOwnerAuthenticationWithBiometrics;
        a = settings().answer;
    }
    PZ_LOG(kLogClass, __func__, "available={} answer={}", available, static_cast<int>(a));
    if (!available) return deliver(shared, false, kErrorTouchIDNotAvailable);
    if (a != Answer::Ask) return deliver(shared, a == Answer::Approve, kErrorAuthenticationFailed);

    // A person answers, on the main thread where the console lives.
    performOnMain(
        [shared, localizedReason] {
            Asker asker;
            std::optional<Question> replaced;
            {
                MutexLock lock(settings().mutex);
                // Looked up only now, so an asker set after the evaluation was requested still
                // gets the question.
                asker = settings().asker;
                // Finding no asker and storing the question share one lock; otherwise setAsker()
                // could come in between and leave the question waiting beside a ready asker.
                if (!asker) replaced = std::exchange(settings().waiting, Question{localizedReason, shared});
            }
            // The question pushed out of the slot still gets its one reply, as a refusal.
            if (replaced) deliver(replaced->reply, false, kErrorSystemCancel);
            if (asker) ask(asker, Question{localizedReason, shared});
        },
        false);
}

}  // namespace platform
