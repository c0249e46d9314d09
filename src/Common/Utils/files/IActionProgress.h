// IActionProgress.h — how a long file job (copy, export, archive) reports its progress to whoever
// started it. Every operation is optional: a receiver overrides only what it shows, and the
// defaults do what a caller does when the receiver has nothing to say.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

class IActionProgress {
public:
    virtual ~IActionProgress() = default;

    // One piece of work is done: `bytes` is the size of that piece (a chunk just written), not a
    // running total. Called on the job's thread.
    virtual void progressFinished(uint64_t bytes) { (void)bytes; }
    // How far the job has come in absolute terms (for a decompression: the bytes of the compressed
    // file consumed so far), to be set against totalSize().
    virtual void progressUpdateCurrentSize(uint64_t size) { (void)size; }
    // A new title for the progress display (the item being worked on).
    virtual void updateTitle(const std::string& title) { (void)title; }
    // The number of items the job is about to work through (a count, not bytes).
    virtual void setProgressTotal(double total) { (void)total; }
    // The total the job works towards, when the receiver knows it.
    virtual std::optional<uint64_t> totalSize() const { return std::nullopt; }
};
