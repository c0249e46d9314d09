#include "TestContainer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"

TestContainer::TestContainer() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pz-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    home_ = pattern;
    platform::Device::reset();
    platform::Device::setTimeZoneName("UTC");
    platform::Device::setLocaleIdentifier("en_US");
    EXPECT_TRUE(platform::Container::open(home_));
}

TestContainer::~TestContainer() {
    platform::UserDefaults::standard().open({});
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
}
