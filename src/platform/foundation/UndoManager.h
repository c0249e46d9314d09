// UndoManager.h — the undo and redo stacks of one document: groups of actions, each group one
// step the user takes back at once, with an optional name ("Undo Typing").
//
// Actions are registered while a group is open; a group left empty is dropped when it closes.
// Undoing a group runs its actions last first; what those actions register while undoing forms
// the redo group (and redoing forms the next undo group), so an action registers its own inverse.
// A new action registered outside undo and redo forgets the redo stack. undo() and redo() close
// an open group first, so the step being typed is the one taken back.
//
// Main thread only.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class UndoManager {
public:
    using Action = std::function<void()>;

    // ---- Groups ----
    // Opens a group (groups nest; only the outermost one becomes a step).
    void beginUndoGrouping();
    // Closes the innermost group; the outermost one becomes a step unless it is empty.
    void endUndoGrouping();
    int groupingLevel() const { return level_; }
    // Registers an action of the open group, or of a group of its own when none is open.
    void registerUndo(Action action);
    // Names the open group, else the step on top of the stack being built (the undo stack, or the
    // redo stack while undoing).
    void setActionName(const std::string& name);

    // ---- Undo and redo ----
    bool canUndo() const;
    bool canRedo() const;
    // Takes back the step on top of the undo stack (nothing when there is none).
    void undo();
    void redo();
    bool isUndoing() const { return undoing_; }
    bool isRedoing() const { return redoing_; }
    // The names of the steps that undo and redo take next ("" for an unnamed step).
    std::string undoActionName() const;
    std::string redoActionName() const;
    size_t undoCount() const { return undoStack_.size() + (hasOpenSteps() ? 1 : 0); }
    size_t redoCount() const { return redoStack_.size(); }
    // Forgets both stacks (and an open group).
    void removeAllActions();

private:
    struct Group {
        std::vector<Action> actions;
        std::string name;
    };
    bool hasOpenSteps() const { return level_ > 0 && !open_.actions.empty(); }
    void closeAll();
    // Runs the top group of `from`; its actions register into a group that goes onto the other stack.
    void replay(std::vector<Group>& from, bool& flag);

    std::vector<Group> undoStack_;
    std::vector<Group> redoStack_;
    Group open_;
    int level_ = 0;
    bool undoing_ = false;
    bool redoing_ = false;
};

}  // namespace platform
