/*
 * Collects undo actions into groups and keeps finished groups on an undo and a redo stack. Nested
 * groupings fold into the outermost one, which is stored when it closes. Replaying a group runs
 * its actions inside a new grouping, so what they register becomes the step for the opposite
 * direction.
 */
#include "platform/foundation/UndoManager.h"

#include <utility>

namespace platform {

void UndoManager::beginUndoGrouping() {
    if (level_++ == 0) open_ = Group{};
}

void UndoManager::endUndoGrouping() {
    if (level_ == 0) return;
    if (--level_ > 0) return;
    Group done = std::move(open_);
    open_ = Group{};
    // A grouping that registered nothing leaves no step, and its name is dropped with it.
    if (done.actions.empty()) return;
    // What undoing registers is the way back (redo); everything else is a step to undo.
    (undoing_ ? redoStack_ : undoStack_).push_back(std::move(done));
}

void UndoManager::registerUndo(Action action) {
    if (!action) return;
    // A fresh change makes the undone steps obsolete; actions registered during a replay must
    // leave the remaining redo steps in place.
    if (!undoing_ && !redoing_) redoStack_.clear();
    if (level_ == 0) {
        beginUndoGrouping();
        open_.actions.push_back(std::move(action));
        endUndoGrouping();
        return;
    }
    open_.actions.push_back(std::move(action));
}

void UndoManager::setActionName(const std::string& name) {
    if (level_ > 0) {
        open_.name = name;
        return;
    }
    auto& stack = undoing_ ? redoStack_ : undoStack_;
    if (!stack.empty()) stack.back().name = name;
}

bool UndoManager::canUndo() const { return !undoStack_.empty() || hasOpenSteps(); }

bool UndoManager::canRedo() const { return !redoStack_.empty() && !hasOpenSteps(); }

void UndoManager::closeAll() {
    while (level_ > 0) endUndoGrouping();
}

// Expects level 0, which closeAll ensures: inside an open grouping the end below would not store
// the group.
void UndoManager::replay(std::vector<Group>& from, bool& flag) {
    if (from.empty()) return;
    // Taken off the stack before it runs, so actions that change the stacks cannot destroy the
    // group being replayed.
    Group group = std::move(from.back());
    from.pop_back();
    flag = true;
    beginUndoGrouping();
    open_.name = group.name;
    // Newest first: changes registered as 1, 2, 3 are taken back as 3, 2, 1.
    for (auto it = group.actions.rbegin(); it != group.actions.rend(); ++it) (*it)();
    endUndoGrouping();
    // Cleared only after the group is closed, since endUndoGrouping chooses the stack by undoing_.
    flag = false;
}

void UndoManager::undo() {
    if (undoing_ || redoing_) return;
    closeAll();
    replay(undoStack_, undoing_);
}

void UndoManager::redo() {
    if (undoing_ || redoing_) return;
    closeAll();
    replay(redoStack_, redoing_);
}

std::string UndoManager::undoActionName() const {
    if (hasOpenSteps()) return open_.name;
    return undoStack_.empty() ? std::string() : undoStack_.back().name;
}

std::string UndoManager::redoActionName() const { return redoStack_.empty() ? std::string() : redoStack_.back().name; }

void UndoManager::removeAllActions() {
    undoStack_.clear();
    redoStack_.clear();
    open_ = Group{};
    level_ = 0;
}

}  // namespace platform
