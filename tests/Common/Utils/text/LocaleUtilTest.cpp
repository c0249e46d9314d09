// The device's language and the tests of mainland China's language and time zones.
#include "Common/Utils/text/LocaleUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestContainer.h"
#include "platform/foundation/Device.h"

TEST(LocaleUtil, LanguageAndTimeZoneTests) {
    TestContainer tc;
    struct Case {
        std::vector<std::string> languages;
        const char* zone;
        const char* language;
        bool all, inner;
    };
    // The first preferred language is returned with its spelling kept, and an empty list gives
    // "en". Both checks ignore case: "ZH-hans" counts as a mainland language and "asia/harbin" as
    // a mainland zone. "zh-HK" fails the language check although it begins with "zh".
    const Case cases[] = {
        {{}, "UTC", "en", false, false},
        {{"ZH-hans", "en"}, "UTC", "ZH-hans", true, false},
        {{"zh-HK"}, "Asia/Shanghai", "zh-HK", false, true},
        {{"fr"}, "asia/harbin", "fr", false, true},
        {{"zh"}, "Europe/Paris", "zh", true, false},
    };
    for (const auto& c : cases) {
        platform::Device::setPreferredLanguages(c.languages);
        platform::Device::setTimeZoneName(c.zone);
        EXPECT_EQ(LocaleUtil::getSystemLanguage(), c.language);
        EXPECT_EQ(LocaleUtil::isChinaAll(), c.all) << c.language;
        EXPECT_EQ(LocaleUtil::isChinaInner(), c.inner) << c.zone;
        // Either the language or the zone is enough, so "fr" in Harbin counts.
        EXPECT_EQ(LocaleUtil::isChina(), c.all || c.inner);
    }
}
