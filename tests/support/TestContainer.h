// TestContainer.h — a fresh application container in a temporary folder for one test, with the
// device facts pinned (English, UTC, phone) and the shared defaults reading from it.
#pragma once
#include <filesystem>

class TestContainer {
public:
    TestContainer();
    ~TestContainer();
    TestContainer(const TestContainer&) = delete;
    TestContainer& operator=(const TestContainer&) = delete;

    const std::filesystem::path& home() const { return home_; }

private:
    std::filesystem::path home_;
};
