// StandInScreenTest.h — a fixture for a browser screen's collaborator in front of its stand-in
// screen (`StandIn`, which has a `root` the collaborator presents its screens over): the stand-in
// lists the folder "In" below the fixture's Documents, where every kind of item is shown under any
// name, and its root is mounted in the fixture's window.
#pragma once
#include <filesystem>
#include <memory>

#include "DocumentsScreenTest.h"
#include "platform/ui/controllers/ViewController.h"

template <class StandIn>
class StandInScreenTest : public DocumentsScreenTest {
protected:
    void SetUp() override {
        DocumentsScreenTest::SetUp();
        std::filesystem::create_directories(path("In"));
        screen.folder = path("In");
        screen.root = std::make_shared<platform::ui::ViewController>();
        mount(screen.root);
    }

    StandIn screen;
};
