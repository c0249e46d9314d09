// UndoManagerTest.cpp — steps of actions with names, undo and redo registering their inverses,
// open groups taken back as one step, and new actions forgetting the redo stack.
#include "platform/foundation/UndoManager.h"

#include <gtest/gtest.h>

#include <string>

using platform::UndoManager;

namespace {
// A text that an undo manager edits by appending and removing words, each change registering its
// inverse: the shape every client of the manager has.
struct Document {
    std::string text;
    UndoManager undo;
    void append(const std::string& word) {
        text += word;
        undo.registerUndo([this, word] { removeLast(word); });
    }
    void removeLast(const std::string& word) {
        text.resize(text.size() - word.size());
        undo.registerUndo([this, word] { append(word); });
    }
};
}  // namespace

TEST(UndoManager, StepsAreTakenBackAndRedoneWithTheirNames) {
    Document d;
    d.append("a");
    d.undo.setActionName("first");
    d.undo.beginUndoGrouping();
    d.append("b");
    d.append("c");
    d.undo.setActionName("second");
    d.undo.endUndoGrouping();
    EXPECT_EQ(d.undo.undoCount(), 2u);
    EXPECT_EQ(d.undo.undoActionName(), "second");

    d.undo.undo();
    EXPECT_EQ(d.text, "a") << "a group is one step";
    EXPECT_EQ(d.undo.redoActionName(), "second");
    d.undo.undo();
    EXPECT_EQ(d.text, "");
    EXPECT_FALSE(d.undo.canUndo());
    d.undo.redo();
    d.undo.redo();
    EXPECT_EQ(d.text, "abc");
    EXPECT_EQ(d.undo.undoActionName(), "second") << "a redone step keeps its name";
    EXPECT_FALSE(d.undo.canRedo());

    d.undo.undo();
    d.append("x");
    EXPECT_FALSE(d.undo.canRedo()) << "a new change forgets what could be redone";
    EXPECT_EQ(d.text, "ax");
}

TEST(UndoManager, AnOpenGroupIsUndoneAsTheStepBeingTypedAndEmptyGroupsVanish) {
    Document d;
    d.undo.beginUndoGrouping();
    d.undo.endUndoGrouping();
    EXPECT_FALSE(d.undo.canUndo()) << "an empty group makes no step";

    d.undo.beginUndoGrouping();
    d.undo.setActionName("typing");
    d.append("h");
    d.append("i");
    EXPECT_TRUE(d.undo.canUndo());
    EXPECT_FALSE(d.undo.canRedo());
    EXPECT_EQ(d.undo.undoActionName(), "typing");
    d.undo.undo();  // closes the group first
    EXPECT_EQ(d.text, "");
    EXPECT_EQ(d.undo.groupingLevel(), 0);
    d.undo.removeAllActions();
    EXPECT_FALSE(d.undo.canRedo());
}
