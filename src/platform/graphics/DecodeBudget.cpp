/*
 * Shares one byte budget among decodes, first come, first served. Both take and grow go through
 * wait, which queues a ticket, sleeps until that ticket is first and its bytes fit, then books
 * them; releasing a Room hands them back through give. The counters and the queue are guarded by
 * one mutex, and waiters are all woken together because each tests its own ticket.
 */
#include "platform/graphics/DecodeBudget.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/foundation/Log.h"
#include "platform/foundation/Thread.h"

namespace {
constexpr const char* kLogClass = "DecodeBudget";
}  // namespace

namespace platform {

DecodeBudget& DecodeBudget::shared() {
    // Never destroyed: a job may still give its room back while the program ends.
    static auto* budget = [] {
        const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
        const uint64_t memory = pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
        auto* made = new DecodeBudget(memory > 0 ? bytesForMemory(memory) : kMostBytes);
        PZ_LOG_DEBUG(kLogClass, __func__, "{} bytes for the decodes together, of {} bytes of memory", made->bytes(),
                     memory);
        return made;
    }();
    return *budget;
}

uint64_t DecodeBudget::bytesForMemory(uint64_t physicalBytes) { return std::min(kMostBytes, physicalBytes / 4); }

bool DecodeBudget::take(uint64_t bytes, Room& room) {
    // Given back before waiting: otherwise this caller would count as a running holder and could
    // wait for itself.
    room.release();
    if (!wait(0, bytes)) return false;
    room = Room(this, bytes);
    return true;
}

bool DecodeBudget::grow(Room& room, uint64_t bytes) {
    if (!room) return take(bytes, room);
    if (bytes <= room.bytes_) return true;
    if (!wait(room.bytes_, bytes)) return false;
    room.bytes_ = bytes;
    return true;
}

bool DecodeBudget::wait(uint64_t own, uint64_t bytes) {
    MutexLock lock(mutex_);
    const uint64_t ticket = nextTicket_++;
    queue_.push_back(ticket);
    if (own > 0) {
        // One more holder that does not run: the first in line may be let in now.
        ++waitingHolders_;
        changed_.notify_all();
    }
    auto fits = [&]() PZ_REQUIRES(mutex_) {
        if (queue_.front() != ticket) return false;
        // With a budget of 1000, 700 held and 200 of that own, others is 500: growing to 500 fits,
        // to 501 waits. Equal holder counts, both 0 included, admit any size.
        const uint64_t others = held_ - std::min(held_, own);
        return holders_ == waitingHolders_ || (others <= bytes_ && bytes <= bytes_ - others);
    };
    if (!fits())
        PZ_LOG_DEBUG(kLogClass, __func__, "{} bytes wait: {} held by {} decodes, {} waiting before", bytes, held_,
                     holders_, queue_.size() - 1);
    const bool admitted = Thread::waitUnlessCancelled(changed_, lock, fits);
    // Searched for, since a cancelled waiter may stand anywhere in the queue.
    queue_.erase(std::find(queue_.begin(), queue_.end(), ticket));
    if (own > 0) --waitingHolders_;
    if (admitted) {
        // Booked before the lock is let go, so no other decode can claim the same bytes. A grower
        // adds only the difference and is already counted as a holder.
        held_ += bytes - own;
        if (own == 0) ++holders_;
    }
    // The next in line may fit now: beside this one, or in its place when it stopped waiting.
    changed_.notify_all();
    return admitted;
}

void DecodeBudget::give(uint64_t bytes) {
    MutexLock lock(mutex_);
    held_ -= std::min(held_, bytes);
    if (holders_ > 0) --holders_;
    changed_.notify_all();
}

uint64_t DecodeBudget::held() const {
    MutexLock lock(mutex_);
    return held_;
}

size_t DecodeBudget::holders() const {
    MutexLock lock(mutex_);
    return holders_;
}

size_t DecodeBudget::waiting() const {
    MutexLock lock(mutex_);
    return queue_.size();
}

DecodeBudget::Room& DecodeBudget::Room::operator=(Room&& other) noexcept {
    if (this != &other) {
        release();
        budget_ = std::exchange(other.budget_, nullptr);
        bytes_ = other.bytes_;
    }
    return *this;
}

void DecodeBudget::Room::release() {
    // Clearing budget_ first makes a second release do nothing.
    if (auto* budget = std::exchange(budget_, nullptr)) budget->give(bytes_);
}

}  // namespace platform
