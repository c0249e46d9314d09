// EditorCollaboratorFixture.h — a window with a plain root screen and a driver, in front of which a
// collaborator of the editor screen is tested on its own: its stand-in screen lends it the root's
// view, and the driver taps, slides and answers as a finger does.
#pragma once
#include <memory>

#include "UITestEnvironment.h"
#include "platform/ui/Driver.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/controllers/Window.h"

class EditorCollaboratorTest : public UITestEnvironment {
protected:
    void SetUp() override {
        UITestEnvironment::SetUp();
        window = platform::ui::Window::create();
        root = std::make_shared<platform::ui::ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        driver = std::make_unique<platform::ui::Driver>(window);
    }

    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<platform::ui::ViewController> root;
    std::unique_ptr<platform::ui::Driver> driver;
};
