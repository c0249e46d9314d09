// LocalAuthentication.h — the Touch ID stand-in: an authentication context whose sensor is a
// process-wide setting (none, approve, deny, or ask someone — the console asks the user y/n).
// Answers arrive on a platform thread, as the real sensor's do, so callers move their screen work
// to the main thread themselves.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/foundation/Error.h"

namespace platform {

class LocalAuthentication {
public:
    // The only policy asked here: the device owner proves who they are with a finger.
    enum class Policy { DeviceOwnerAuthenticationWithBiometrics = 1 };
    // What the sensor answers when it is available.
    enum class Answer { Approve, Deny, Ask };

    static constexpr const char* kErrorDomain = "com.apple.LocalAuthentication";
    static constexpr int64_t kErrorAuthenticationFailed = -1;
    static constexpr int64_t kErrorUserCancel = -2;
    static constexpr int64_t kErrorSystemCancel = -4;
    static constexpr int64_t kErrorTouchIDNotAvailable = -6;

    using Reply = std::function<void(bool success, const Error& error)>;
    // Asks a person: shows `reason` and calls `answer` once with their choice. On the main thread.
    using Asker = std::function<void(const std::string& reason, std::function<void(bool approved)> answer)>;

    // The stand-in's settings (process-wide; thread-safe). Unavailable by default: this machine
    // has no sensor unless told otherwise.
    static void setAvailable(bool available);
    static bool isAvailable();
    static void setAnswer(Answer answer);
    static Answer answer();
    // "none" (unavailable), "approve", "deny" or "ask" (available); false for anything else.
    static bool setMode(std::string_view mode);
    // Who answers in Ask mode. A question asked while nobody can answer (before the console has
    // started) waits for the next asker, as a prompt waits for its screen; a newer one replaces it
    // (the older is refused with kErrorSystemCancel).
    static void setAsker(Asker asker);
    // Evaluations asked so far and the last reason shown (tests: "offered once").
    static uint64_t evaluationCount();
    static std::string lastReason();
    // Answers decided but whose reply has not returned yet: a caller that wants the outcome to
    // have landed (the console, before it redraws) waits for zero.
    static int pendingReplies();
    // Whether a question waits for an asker.
    static bool hasWaitingQuestion();
    // Back to the defaults, dropping a waiting question unanswered (tests).
    static void reset();

    // Whether the policy can be evaluated now; `error` gets kErrorTouchIDNotAvailable when not.
    bool canEvaluatePolicy(Policy policy, Error* error = nullptr) const;
    // Shows `localizedReason` and calls `reply` once, on a new platform thread, with the outcome.
    void evaluatePolicy(Policy policy, const std::string& localizedReason, Reply reply);
};

}  // namespace platform
