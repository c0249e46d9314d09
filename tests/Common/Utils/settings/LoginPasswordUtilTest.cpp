// The lock and Wi-Fi passwords, their comparison, and the auto-login flag.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Common/Utils/data/PasswordCipherUtil.h"
#include "Common/Utils/settings/LoginPasswordUtil.h"
#include "FileSystemFaults.h"
#include "TestContainer.h"
#include "platform/foundation/UserDefaults.h"

namespace {

using platform::UserDefaults;

// Follows both passwords through saving, reading and removal, looking at the raw stored values as
// well as at what the getters return.
TEST(LoginPasswordUtilPasswords, StoredEncipheredAndRemovedWhenEmpty) {
    TestContainer container;
    EXPECT_EQ(LoginPasswordUtil::getLocalPassword(), "");
    EXPECT_FALSE(LoginPasswordUtil::isLocalPasswordSet());

    ASSERT_TRUE(LoginPasswordUtil::saveLocalPassword("abc"));
    ASSERT_TRUE(LoginPasswordUtil::saveWifiPassword("0123456789abcdef"));
    auto stored = UserDefaults::standard().stringForKey("SYSTEM_LOCAL_LOGIN_PASSWORD");
    ASSERT_TRUE(stored.has_value());
    // This comparison needs encryption to be repeatable: the same text under the same key must
    // give the same result.
    EXPECT_EQ(*stored, PasswordCipherUtil::encrypt("abc"));
    // The lengths fit Base64 over padded 16-byte blocks: 3 characters take one block, 16 bytes,
    // which is 24 characters of Base64. A 16-character password needs a second block for the
    // padding, 32 bytes, which is 44.
    EXPECT_EQ(stored->size(), 24u);
    EXPECT_EQ(UserDefaults::standard().stringForKey("SYSTEM_WIFI_LOGIN_PASSWORD")->size(), 44u);
    EXPECT_EQ(LoginPasswordUtil::getLocalPassword(), "abc");
    EXPECT_EQ(LoginPasswordUtil::getWifiPassword(), "0123456789abcdef");
    EXPECT_TRUE(LoginPasswordUtil::isLocalPasswordSet());

    ASSERT_TRUE(LoginPasswordUtil::saveLocalPassword(""));
    // An empty password removes the entry instead of storing an enciphered empty text.
    EXPECT_FALSE(UserDefaults::standard().objectForKey("SYSTEM_LOCAL_LOGIN_PASSWORD").has_value());
    EXPECT_EQ(LoginPasswordUtil::getLocalPassword(), "");
    // With no password set there is nothing to compare with, so whatever is typed matches.
    EXPECT_TRUE(LoginPasswordUtil::isSameLocalPassword("anything"));
    EXPECT_TRUE(LoginPasswordUtil::isSameLocalPassword(""));
    EXPECT_EQ(LoginPasswordUtil::getWifiPassword(), "0123456789abcdef") << "the other password is untouched";
}

// A password reported stored is on disk; one that is not leaves the old one, on disk and in memory,
// and of two passwords saved together either both change or neither.
TEST(LoginPasswordUtilPasswords, ASaveThatFailsChangesNothing) {
    TestContainer container;
    ASSERT_TRUE(LoginPasswordUtil::saveLocalPassword("lock"));
    ASSERT_TRUE(LoginPasswordUtil::saveWifiPassword("share"));
    // The path is taken now because the file is read again on its own after the failed saves.
    const auto file = UserDefaults::standard().filePath();
    {
        // The guard lives only in this block; the synchronize after it is expected to succeed
        // again.
        testfaults::ReadOnlyFolder readOnly(file.parent_path());
        // Where the folder stays writable despite the guard, the saves would succeed and the
        // checks below would mean nothing, so the test is skipped.
        if (!readOnly.effective()) GTEST_SKIP() << readOnly.whyNot();
        platform::Error error;
        EXPECT_FALSE(LoginPasswordUtil::saveLocalPassword("new", &error));
        EXPECT_NE(error.localizedDescription(), "");
        EXPECT_FALSE(LoginPasswordUtil::saveWifiPassword(""));
        // The Wi-Fi password comes first and the lock password second, so this asks for a removal
        // and a change in one call. Neither may happen.
        EXPECT_FALSE(LoginPasswordUtil::savePasswords("", "new"));
        EXPECT_EQ(LoginPasswordUtil::getLocalPassword(), "lock");
        EXPECT_EQ(LoginPasswordUtil::getWifiPassword(), "share");
    }
    // If a failed save had left its new value in memory, this write would carry it to the disk.
    EXPECT_TRUE(UserDefaults::standard().synchronize()) << "a later write keeps the old passwords";
    // A separate reader of the same file shows what is on disk, not what the shared instance holds
    // in memory.
    UserDefaults onDisk(file);
    EXPECT_EQ(onDisk.stringForKey(LoginPasswordUtil::kLocalPasswordKey), PasswordCipherUtil::encrypt("lock"));
    EXPECT_EQ(onDisk.stringForKey(LoginPasswordUtil::kWifiPasswordKey), PasswordCipherUtil::encrypt("share"));

    // A key that cannot encipher: the Wi-Fi password is not removed while the lock one fails.
    std::ofstream(PasswordCipherUtil::keyFilePath()) << "not a key\n";
    platform::Error error;
    EXPECT_FALSE(LoginPasswordUtil::savePasswords("", "new", &error));
    EXPECT_EQ(error.domain, LoginPasswordUtil::kErrorDomain);
    // Being set depends on the stored entry and not on deciphering it, so this holds even with the
    // damaged key file.
    EXPECT_TRUE(LoginPasswordUtil::isWifiPasswordSet());
    EXPECT_TRUE(LoginPasswordUtil::isLocalPasswordSet());
}

TEST(LoginPasswordUtilPasswords, ComparisonRule) {
    TestContainer container;
    ASSERT_TRUE(LoginPasswordUtil::saveLocalPassword("abc"));
    // The match is exact in case and length. The stored cipher text itself is refused as input, so
    // knowing the settings file's content does not open the lock.
    const std::pair<std::string, bool> cases[] = {
        {"abc", true}, {"ABC", false}, {"", false}, {"abcd", false}, {PasswordCipherUtil::encrypt("abc"), false},
    };
    for (const auto& [typed, same] : cases) EXPECT_EQ(LoginPasswordUtil::isSameLocalPassword(typed), same) << typed;

    // A password whose stored form was enciphered twice still opens with the once-enciphered text.
    ASSERT_TRUE(LoginPasswordUtil::saveWifiPassword(PasswordCipherUtil::encrypt("pw")));
    // Saving enciphers once more, so the store holds encrypt(encrypt("pw")). One deciphering gives
    // only encrypt("pw"), yet the plain "pw" has to match.
    EXPECT_TRUE(LoginPasswordUtil::isSameWifiPassword("pw"));
}

TEST(LoginPasswordUtilPasswords, AStoredValueThatDoesNotDecipherAdmitsNoInput) {
    TestContainer container;
    // The first value is not even Base64, while the second has its form and so can only fail at a
    // later step.
    for (const char* damaged : {"not base64 cipher text", "AAAAAAAAAAAAAAAAAAAAAA=="}) {
        UserDefaults::standard().setString(damaged, "SYSTEM_WIFI_LOGIN_PASSWORD");
        EXPECT_EQ(LoginPasswordUtil::getWifiPassword(), "") << damaged;
        // The getter returns an empty text for an unreadable password just as for a missing one;
        // only this call tells the two apart.
        EXPECT_TRUE(LoginPasswordUtil::isWifiPasswordSet()) << damaged;
        // The empty input matters most: the getter also returns an empty text here, so simply
        // comparing the two would let it in.
        for (const char* typed : {"", "guess", damaged})
            EXPECT_FALSE(LoginPasswordUtil::isSameWifiPassword(typed)) << damaged << " / " << typed;
    }
    // Stored under another installation's key: the same.
    ASSERT_TRUE(LoginPasswordUtil::saveLocalPassword("abc"));
    std::string foreign = PasswordCipherUtil::encrypt("abc", "00000000-0000-0000-0000-000000000000");
    UserDefaults::standard().setString(foreign, "SYSTEM_LOCAL_LOGIN_PASSWORD");
    // Even the right password is refused, since the stored text cannot be read with this
    // installation's key.
    EXPECT_FALSE(LoginPasswordUtil::isSameLocalPassword("abc"));
    EXPECT_FALSE(LoginPasswordUtil::isSameLocalPassword(""));
}

TEST(LoginPasswordUtilPasswords, AStoredValueOfAnotherTypeLocksAndAdmitsNoInput) {
    TestContainer container;
    using platform::Value;
    // Several inputs tried below occur inside these values: "abc" in the array and the dictionary,
    // "12" as the number. A comparison that converted the stored value to text could match them.
    const std::pair<const char*, std::string> cases[] = {
        {"array", R"(["abc"])"}, {"data", R"({"$data": "YWI="})"}, {"dictionary", R"({"a": "abc"})"}, {"number", "12"},
        {"bool", "true"},
    };
    for (const auto& [kind, json] : cases) {
        auto value = Value::fromJSON(json);
        ASSERT_TRUE(value) << kind;
        // Makes sure the row really tests a value that is not text.
        ASSERT_FALSE(value->isString()) << kind;
        UserDefaults::standard().setObject(*value, LoginPasswordUtil::kLocalPasswordKey);
        EXPECT_TRUE(LoginPasswordUtil::isLocalPasswordSet()) << kind;
        EXPECT_EQ(LoginPasswordUtil::getLocalPassword(), "") << kind;
        for (const char* typed : {"", "abc", "12", "ab"})
            EXPECT_FALSE(LoginPasswordUtil::isSameLocalPassword(typed)) << kind << " / " << typed;
        EXPECT_NE(LoginPasswordUtil::unreadableReason(LoginPasswordUtil::kLocalPasswordKey), "") << kind;
    }
    // The empty text is no password at all, as an empty password is never stored.
    UserDefaults::standard().setString("", LoginPasswordUtil::kLocalPasswordKey);
    // Unlike the other types above, an empty text counts as unset and so has no reason for being
    // unreadable.
    EXPECT_FALSE(LoginPasswordUtil::isLocalPasswordSet());
    EXPECT_EQ(LoginPasswordUtil::unreadableReason(LoginPasswordUtil::kLocalPasswordKey), "");
}

// Goes through the causes one at a time: wrong type, wrong key, missing key file, damaged key
// file. A readable password gives an empty reason.
TEST(LoginPasswordUtilPasswords, WhyAStoredPasswordCannotBeRead) {
    TestContainer container;
    const std::string key = LoginPasswordUtil::kLocalPasswordKey;
    ASSERT_TRUE(LoginPasswordUtil::saveLocalPassword("abc"));
    EXPECT_EQ(LoginPasswordUtil::unreadableReason(key), "") << "it reads";

    UserDefaults::standard().setObject(*platform::Value::fromJSON("[]"), key);
    EXPECT_EQ(LoginPasswordUtil::unreadableReason(key), "the stored value of " + key + " is not a text");

    UserDefaults::standard().setString(PasswordCipherUtil::encrypt("abc", "00000000-0000-0000-0000-000000000000"), key);
    EXPECT_NE(LoginPasswordUtil::unreadableReason(key).find("does not decipher"), std::string::npos);

    // Puts back a good value, so that the missing key file is the only cause left.
    ASSERT_TRUE(LoginPasswordUtil::saveLocalPassword("abc"));
    std::filesystem::remove(PasswordCipherUtil::keyFilePath());
    EXPECT_EQ(LoginPasswordUtil::unreadableReason(key),
              "the cipher key file " + PasswordCipherUtil::keyFilePath().string() + " is missing");
    EXPECT_FALSE(LoginPasswordUtil::isSameLocalPassword("abc"));
    // A newly made key could not decipher the old text, and it would hide the real cause, the
    // missing file.
    EXPECT_FALSE(std::filesystem::exists(PasswordCipherUtil::keyFilePath())) << "reading makes no key";

    // The stored password is still the good one; only the key file's content is wrong now.
    std::ofstream(PasswordCipherUtil::keyFilePath()) << "not a key\n";
    EXPECT_NE(LoginPasswordUtil::unreadableReason(key).find(" is damaged"), std::string::npos);
}

TEST(LoginPasswordUtilAutoLogin, StoredAsANumberAndRemovedWhenOff) {
    TestContainer container;
    EXPECT_FALSE(LoginPasswordUtil::getAutoLogin());
    // Switching off what was never on succeeds and still leaves no entry.
    ASSERT_TRUE(LoginPasswordUtil::saveAutoLogin(false));
    EXPECT_FALSE(UserDefaults::standard().objectForKey("System_Local_AutoLogin").has_value());

    ASSERT_TRUE(LoginPasswordUtil::saveAutoLogin(true));
    auto stored = UserDefaults::standard().objectForKey("System_Local_AutoLogin");
    ASSERT_TRUE(stored.has_value());
    // The type matters because the getter takes nothing but a number, as the last check shows with
    // the text "YES".
    EXPECT_TRUE(stored->isNumber());
    EXPECT_TRUE(LoginPasswordUtil::getAutoLogin());
    ASSERT_TRUE(LoginPasswordUtil::saveAutoLogin(false));
    EXPECT_FALSE(UserDefaults::standard().objectForKey("System_Local_AutoLogin").has_value());

    UserDefaults::standard().setString("YES", "System_Local_AutoLogin");
    EXPECT_FALSE(LoginPasswordUtil::getAutoLogin()) << "only a number counts";
}

}  // namespace
