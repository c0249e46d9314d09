// DecodeBudget.h — the memory that the decodes running at once may hold together. Thread-safe.
//
// Each decode is bounded on its own (decode::kMostDecodedBytes), but the helpers run side by side,
// as many as the machine has processors, and a decoder holds several times its decoded bytes: a
// few small files declaring panoramas would take gigabytes together. So a decode whose header has
// been accepted asks for room for what it may hold (decode::Admission) before it decodes a pixel,
// and keeps it until it has ended; a decode that takes more than its room allows, its header having
// said less than its file holds, is ended (DecodeService). One that does not fit waits for the running ones to give
// theirs back, the first to ask let in first, so that a large decode is not passed over for ever by small ones; one
// larger than the whole budget runs once it is alone, so that every picture within the bound of one decode still
// decodes, on a busy machine too. A decode holds no room while it waits, and a running one never waits for room: none
// waits for room that only it holds. A job that is cancelled or abandoned stops waiting at once.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/foundation/Mutex.h"

namespace platform {

class DecodeBudget {
public:
    // The most the program's decodes hold together, whatever the machine.
    static constexpr uint64_t kMostBytes = uint64_t(3) << 29;  // 1.5 GiB

    explicit DecodeBudget(uint64_t bytes) : bytes_(bytes) {}
    DecodeBudget(const DecodeBudget&) = delete;
    DecodeBudget& operator=(const DecodeBudget&) = delete;

    // The budget of the program's decodes, sized for this machine (bytesForMemory).
    static DecodeBudget& shared();
    // A quarter of the machine's memory, at most kMostBytes: what the decodes may take beside the
    // program, the system and whatever else the machine runs.
    static uint64_t bytesForMemory(uint64_t physicalBytes);

    // What a running decode holds of the budget; given back when it goes.
    class Room {
    public:
        Room() = default;
        ~Room() { release(); }
        Room(Room&& other) noexcept : budget_(other.budget_), bytes_(other.bytes_) { other.budget_ = nullptr; }
        Room& operator=(Room&& other) noexcept;
        Room(const Room&) = delete;
        Room& operator=(const Room&) = delete;

        explicit operator bool() const { return budget_ != nullptr; }
        uint64_t bytes() const { return bytes_; }
        void release();

    private:
        friend class DecodeBudget;
        Room(DecodeBudget* budget, uint64_t bytes) : budget_(budget), bytes_(bytes) {}
        DecodeBudget* budget_ = nullptr;
        uint64_t bytes_ = 0;
    };

    // Waits until `bytes` fit beside what the running decodes hold (or no decode runs) and no decode
    // that asked earlier still waits, then holds them in `room`. False, holding nothing, when the
    // calling job is cancelled or abandoned first.
    [[nodiscard]] bool take(uint64_t bytes, Room& room);

    uint64_t bytes() const { return bytes_; }
    // What the running decodes hold now, and how many they are.
    uint64_t held() const;
    size_t holders() const;
    // How many decodes wait for room now.
    size_t waiting() const;

private:
    void give(uint64_t bytes);

    const uint64_t bytes_;
    mutable Mutex mutex_;
    std::condition_variable changed_;
    uint64_t held_ PZ_GUARDED_BY(mutex_) = 0;
    size_t holders_ PZ_GUARDED_BY(mutex_) = 0;
    // The decodes waiting, by the order they asked in: the first is the next let in.
    std::deque<uint64_t> queue_ PZ_GUARDED_BY(mutex_);
    uint64_t nextTicket_ PZ_GUARDED_BY(mutex_) = 0;
};

}  // namespace platform
