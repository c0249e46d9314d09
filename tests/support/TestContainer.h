// TestContainer.h — a fresh application container in a temporary folder for one test, with the
// device facts pinned (English, UTC, phone) and the shared defaults reading from it.
//
// The program takes as its home only a folder that holds nothing but its own entries (Documents,
// Library, device, tmp): what a test keeps outside the container (a camera's folder, a download, a
// file handed over, another home) goes into outside(), a folder of the test's own beside the home.
#pragma once
#include <filesystem>

class TestContainer {
public:
    TestContainer();
    ~TestContainer();
    TestContainer(const TestContainer&) = delete;
    TestContainer& operator=(const TestContainer&) = delete;

    const std::filesystem::path& home() const { return home_; }
    const std::filesystem::path& outside() const { return outside_; }

private:
    std::filesystem::path root_;  // holds both, removed with them
    std::filesystem::path home_;
    std::filesystem::path outside_;
};
