// The installation's cipher key file and the password cipher over it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "Common/Utils/data/PasswordCipherUtil.h"
#include "TestContainer.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

namespace {

namespace fs = std::filesystem;

// Reads the first line without its newline, so it can be compared with cipherKey() directly; a
// missing or empty file gives empty text.
std::string readText(const fs::path& p) {
    std::ifstream in(p);
    std::string s;
    std::getline(in, s);
    return s;
}

TEST(PasswordCipherUtilKey, MadeOnFirstUseOwnerOnlyAndKept) {
    TestContainer container;
    const fs::path keyFile = PasswordCipherUtil::keyFilePath();
    EXPECT_EQ(keyFile, platform::Container::preferences() / "cipher.key");
    EXPECT_FALSE(fs::exists(keyFile));

    // The first encryption makes the key file; asking for its path above did not.
    const std::string stored = PasswordCipherUtil::encrypt("secret");
    // Six bytes of text fill one block of 16, which Base64 writes as 24 characters.
    EXPECT_EQ(stored.size(), 24u);
    ASSERT_TRUE(fs::exists(keyFile));
    struct stat st {};
    ASSERT_EQ(::stat(keyFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string key = readText(keyFile);
    EXPECT_TRUE(PasswordCipherUtil::isValidKey(key)) << key;
    EXPECT_EQ(PasswordCipherUtil::cipherKey(), key);

    // Deterministic, and under that key.
    EXPECT_EQ(PasswordCipherUtil::encrypt("secret"), stored);
    EXPECT_EQ(PasswordCipherUtil::encrypt("secret", key), stored);
    EXPECT_EQ(PasswordCipherUtil::decrypt(stored), "secret");

    // A fresh installation has a key of its own.
    TestContainer other;
    // cipherKey() makes the second key here, so the decryption below fails over a different key
    // and not over a missing one.
    EXPECT_NE(PasswordCipherUtil::cipherKey(), key);
    EXPECT_EQ(PasswordCipherUtil::decrypt(stored), "");
}

TEST(PasswordCipherUtilKey, RoundTripsAndEmptyInput) {
    TestContainer container;
    // Covers one byte, UTF-8 characters of several bytes, and 26 bytes, which do not fit one block
    // of 16.
    for (const char* plain : {"a", "abc", "pässwörd 日本語 🙂", "0123456789abcdef0123456789"}) {
        std::string cipher = PasswordCipherUtil::encrypt(plain);
        ASSERT_FALSE(cipher.empty()) << plain;
        EXPECT_EQ(cipher.find('\n'), std::string::npos);
        EXPECT_EQ(PasswordCipherUtil::decrypt(cipher), plain);
    }
    // Empty text stays empty both ways, and a failed decryption gives empty text too: the caller
    // cannot tell the two apart by the answer.
    EXPECT_EQ(PasswordCipherUtil::encrypt(""), "");
    EXPECT_EQ(PasswordCipherUtil::decrypt(""), "");
    EXPECT_EQ(PasswordCipherUtil::decrypt("@@not a cipher@@"), "");
}

TEST(PasswordCipherUtilKey, DamagedOrForeignKeyFilesFailInsteadOfFallingBack) {
    TestContainer container;
    const fs::path keyFile = PasswordCipherUtil::keyFilePath();
    // In turn: empty, too short, lower-case digits, a plus for the first hyphen, and three
    // characters too many after a well-formed key.
    for (const char* content : {"", "short", "3f2504e0-4f89-11d3-9a0c-0305e82c3301",
                                "3F2504E0+4F89-11D3-9A0C-0305E82C3301", "3F2504E0-4F89-11D3-9A0C-0305E82C3301XYZ"}) {
        {
            std::ofstream out(keyFile, std::ios::trunc);
            out << content;
        }
        // Owner-only already, so the content alone decides the refusal.
        fs::permissions(keyFile, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(PasswordCipherUtil::cipherKey(), std::nullopt) << content;
        EXPECT_EQ(PasswordCipherUtil::encrypt("secret"), "") << content;
        EXPECT_EQ(readText(keyFile), content) << "a damaged key is never replaced";
    }
    // A link in place of the key file is not followed.
    fs::remove(keyFile);
    // The linked file holds a well-formed key, so the link itself is the only ground for refusing
    // it.
    const fs::path elsewhere = container.home() / "elsewhere.key";
    {
        std::ofstream out(elsewhere);
        out << "3F2504E0-4F89-11D3-9A0C-0305E82C3301\n";
    }
    fs::create_symlink(elsewhere, keyFile);
    EXPECT_EQ(PasswordCipherUtil::cipherKey(), std::nullopt);

    // A good key readable by others is made owner-only, and used.
    fs::remove(keyFile);
    {
        // The link had to go first, or this would write through it into elsewhere.key.
        std::ofstream out(keyFile);
        out << "3F2504E0-4F89-11D3-9A0C-0305E82C3301\n";
    }
    fs::permissions(keyFile,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    // Reading the key is what tightens the mode, so this comes before the permission check.
    EXPECT_EQ(PasswordCipherUtil::cipherKey(), "3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    EXPECT_EQ(fs::status(keyFile).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // A fixed key and its known result pin the cipher: if this text changes, passwords already
    // stored can no longer be read.
    EXPECT_EQ(PasswordCipherUtil::encrypt("secret"), "ztzQZEL8jEZVjY5ej/NsAt==");
}

TEST(PasswordCipherUtilKey, KeyStatesAreToldApart) {
    TestContainer container;
    using State = PasswordCipherUtil::KeyState;
    const fs::path keyFile = PasswordCipherUtil::keyFilePath();
    EXPECT_EQ(PasswordCipherUtil::keyState(), State::Missing);
    // existingCipherKey() only looks, whereas cipherKey() below makes the key when there is none.
    EXPECT_EQ(PasswordCipherUtil::existingCipherKey(), std::nullopt);
    EXPECT_FALSE(fs::exists(keyFile)) << "asking makes no key";
    ASSERT_TRUE(PasswordCipherUtil::cipherKey());
    EXPECT_EQ(PasswordCipherUtil::keyState(), State::Present);
    EXPECT_EQ(PasswordCipherUtil::describeKeyState(State::Present), "");

    fs::remove(keyFile);
    std::ofstream(keyFile) << "not a key\n";
    EXPECT_EQ(PasswordCipherUtil::keyState(), State::Damaged);
    fs::remove(keyFile);
    fs::create_directory(keyFile);
    EXPECT_EQ(PasswordCipherUtil::keyState(), State::Damaged) << "a folder in its place";
    fs::remove(keyFile);
    // Nothing exists at the link's target, yet the state is Damaged and not Missing: the link
    // itself counts.
    fs::create_symlink(container.home() / "elsewhere", keyFile);
    EXPECT_EQ(PasswordCipherUtil::keyState(), State::Damaged) << "a link in its place";
    EXPECT_NE(PasswordCipherUtil::describeKeyState(State::Missing).find(keyFile.string() + " is missing"),
              std::string::npos);
}

TEST(PasswordCipherUtilKey, AKeyGoneWhileValuesAreStoredIsLoggedInsteadOfReplacedSilently) {
    TestContainer container;
    std::vector<std::string> errors;
    platform::Log::setSink([&](platform::LogLevel level, const std::string& line) {
        if (level == platform::LogLevel::Error) errors.push_back(line);
    });
    // A first key with nothing stored yet is no news.
    const std::string lock = PasswordCipherUtil::encrypt("lock");
    EXPECT_TRUE(errors.empty());
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(lock, "SYSTEM_LOCAL_LOGIN_PASSWORD");
    defaults.setObject(
        platform::Value(platform::Value::Dictionary{{"/.A", platform::Value(lock)}, {"/.B", platform::Value(lock)}}),
        "SYSTEM_FILE_PASSWORD");
    // One login password and two entries of the file password dictionary make 3; the same text
    // stored three times counts three times.
    EXPECT_EQ(PasswordCipherUtil::storedEncipheredValueCount(), 3u);

    fs::remove(PasswordCipherUtil::keyFilePath());
    EXPECT_EQ(PasswordCipherUtil::decrypt(lock), "");
    EXPECT_FALSE(fs::exists(PasswordCipherUtil::keyFilePath())) << "deciphering makes no key";

    errors.clear();
    EXPECT_FALSE(PasswordCipherUtil::encrypt("new").empty()) << "new values can still be stored";
    // The sink refers to errors, so it goes before the ASSERT, which on failure leaves the test
    // and destroys that vector.
    platform::Log::setSink(nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("cipher.key is missing while 3 enciphered values are stored: they can no longer be read"),
              std::string::npos)
        << errors[0];
    // A key exists again by now, but a new one, and it does not open what the old one enciphered.
    EXPECT_EQ(PasswordCipherUtil::decrypt(lock), "") << "the old values stay unreadable";
}

TEST(PasswordCipherUtilKey, ConcurrentFirstUsesAgreeOnOneKey) {
    TestContainer container;
    // Sized before the threads start, so each writes its own element and none needs a lock.
    std::vector<std::string> keys(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < keys.size(); ++i)
        threads.emplace_back([&keys, i] { keys[i] = PasswordCipherUtil::cipherKey().value_or(""); });
    for (auto& t : threads) t.join();
    // A thread that got no key leaves empty text, which either adds a second value here or fails
    // isValidKey() below.
    std::set<std::string> distinct(keys.begin(), keys.end());
    ASSERT_EQ(distinct.size(), 1u);
    EXPECT_TRUE(PasswordCipherUtil::isValidKey(*distinct.begin()));
    EXPECT_EQ(readText(PasswordCipherUtil::keyFilePath()), *distinct.begin());
    // No temporary files are left beside it.
    size_t entries = 0;
    // Matches names that begin with cipher.key, so a temporary file named after it would be
    // counted beside the key itself.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(platform::Container::preferences()))
        if (e.path().filename().string().rfind("cipher.key", 0) == 0) ++entries;
    EXPECT_EQ(entries, 1u);
}

}  // namespace
