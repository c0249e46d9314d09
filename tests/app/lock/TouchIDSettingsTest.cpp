// The one-key settings of the lock's Touch ID preference and the PDF page direction.
#include <gtest/gtest.h>

#include "TestContainer.h"
#include "app/lock/TouchIDSettings.h"
#include "app/preferences/PDFPreferences.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// Checks the defaults in a fresh container, Touch ID on and vertical pages off, then reads back
// each value after saving it. The last check looks at the raw stored entry, which must be a
// boolean and not merely something that reads as one.
TEST(TouchIDSettingsFlags, DefaultsAndStoredValues) {
    TestContainer container;
    EXPECT_TRUE(TouchIDSettings::isTouchIDAuthentication());
    EXPECT_FALSE(PDFPreferences::isVertical());

    // False goes first because true is the default and would prove nothing about saving.
    TouchIDSettings::saveTouchIDAuthentication(false);
    EXPECT_FALSE(TouchIDSettings::isTouchIDAuthentication());
    TouchIDSettings::saveTouchIDAuthentication(true);
    EXPECT_TRUE(TouchIDSettings::isTouchIDAuthentication());

    EXPECT_TRUE(PDFPreferences::saveVertical(true));
    EXPECT_TRUE(PDFPreferences::isVertical());
    EXPECT_TRUE(PDFPreferences::saveVertical(false));
    EXPECT_FALSE(PDFPreferences::isVertical());
    EXPECT_TRUE(platform::UserDefaults::standard().objectForKey("SystemPDFDisplayDirection")->isBool());
}

}  // namespace
