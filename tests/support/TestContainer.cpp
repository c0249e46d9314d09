/*
 * Gives each test its own temporary tree, resetting the process-wide device facts before the
 * container opens on it.
 */
#include "TestContainer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"

TestContainer::TestContainer() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pz-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real folder's path.
    if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    root_ = pattern;
    home_ = root_ / "home";
    outside_ = root_ / "outside";
    std::error_code ec;
    std::filesystem::create_directory(outside_, ec);
    EXPECT_FALSE(ec) << outside_ << ": " << ec.message();
    platform::Device::reset();
    platform::Device::setTimeZoneName("UTC");
    platform::Device::setLocaleIdentifier("en_US");
    EXPECT_TRUE(platform::Container::open(home_));
}

TestContainer::~TestContainer() {
    // Done before the removal, since the shared defaults outlive this object.
    platform::UserDefaults::standard().open({});
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}
