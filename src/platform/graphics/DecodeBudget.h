// DecodeBudget.h — the memory that the decodes running at once may hold together. Thread-safe.
//
// Each decode is bounded on its own (decode::kMostDecodedBytes), but the helpers run side by side,
// as many as the machine has processors, and a decoder holds several times its decoded bytes: a
// few small files declaring panoramas would take gigabytes together. So every decode holds room
// from its start: a small one for reading its file's header (decode::headerRoomFor: a picture's
// header, a video's sample tables), and, once its header has been accepted, room for what it may hold
// (decode::Admission) before it decodes a pixel, which it keeps until it has ended; a decode that
// takes more than its room allows, whether its header said less than its file holds or its header
// alone asked for more, is ended (DecodeService). One that does not fit waits for the running ones
// to give theirs back, the first to ask let in first, so that a large decode is not passed over for
// ever by small ones. A decode that waits to grow keeps its header's room but does not run, and
// neither do the ones waiting behind it: the first in line is let in once it fits beside the rest,
// or once no decode runs but those that wait (so that none waits for room that only a waiting one
// holds), which lets one larger than the whole budget run, so that every picture within the bound of
// one decode still decodes, on a busy machine too. A job that is cancelled or abandoned stops waiting
// at once.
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

    // Waits until `bytes` fit beside what the other decodes hold (or none runs) and no decode that
    // asked earlier still waits, then holds them in `room`. False, holding nothing, when the calling
    // job is cancelled or abandoned first.
    [[nodiscard]] bool take(uint64_t bytes, Room& room);
    // Makes `room`, held, hold `bytes` in all (nothing to do when it holds as much): waits as take
    // does, for what it lacks, while it keeps what it holds. False when the calling job is cancelled
    // or abandoned first; `room` then holds what it held.
    [[nodiscard]] bool grow(Room& room, uint64_t bytes);

    uint64_t bytes() const { return bytes_; }
    // What the running decodes hold now, and how many they are.
    uint64_t held() const;
    size_t holders() const;
    // How many decodes wait for room now.
    size_t waiting() const;

private:
    // Waits in line for `bytes` in all beside what the others hold, `own` of them held already.
    [[nodiscard]] bool wait(uint64_t own, uint64_t bytes);
    void give(uint64_t bytes);

    const uint64_t bytes_;
    mutable Mutex mutex_;
    std::condition_variable changed_;
    uint64_t held_ PZ_GUARDED_BY(mutex_) = 0;
    size_t holders_ PZ_GUARDED_BY(mutex_) = 0;
    // Of the holders, those waiting in line to grow: they do not run until they are let in.
    size_t waitingHolders_ PZ_GUARDED_BY(mutex_) = 0;
    // The decodes waiting, by the order they asked in: the first is the next let in.
    std::deque<uint64_t> queue_ PZ_GUARDED_BY(mutex_);
    uint64_t nextTicket_ PZ_GUARDED_BY(mutex_) = 0;
};

}  // namespace platform
