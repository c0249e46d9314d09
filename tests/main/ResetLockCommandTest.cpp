// ResetLockCommandTest.cpp — --reset-lock in process: what it removes after confirmation, what it
// keeps, and how it recovers from a damaged cipher key.
#include "main/ResetLockCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Common/Utils/data/PasswordCipherUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/settings/LoginPasswordUtil.h"
#include "TestContainer.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {
// `status` is what `run` returned; `out` joins both streams, normal output first and errors after
// it, so the order in which the two were written to is lost.
struct Outcome {
    int status;
    std::string out;
};

// The answer stands in for the keyboard. An empty string is an input that has already ended, which
// differs from "\n", a blank line.
Outcome reset(const std::string& answer) {
    std::istringstream in(answer);
    std::ostringstream out, err;
    int status = ResetLockCommand::run(in, out, err);
    return {status, out.str() + err.str()};
}

// Reads the settings as the next launch would.
void reload() {
    // Opening the same path again makes the checks that follow depend on what the command left in
    // the settings file, not on values still held in memory.
    auto& defaults = platform::UserDefaults::standard();
    defaults.open(defaults.filePath());
}
}  // namespace

TEST(ResetLockCommand, RemovesTheLockPasswordAndAutoLoginOnlyAfterConfirmation) {
    struct Case {
        const char* answer;
        int status;
        bool removed;
    };
    // Confirmation is taken from "y" and from "YES". A plain "n", a blank line and the end of
    // input all refuse: they give status 1 and leave both settings in place.
    const Case cases[] = {{"y\n", 0, true}, {"YES\n", 0, true}, {"n\n", 1, false}, {"\n", 1, false}, {"", 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("answer [") + c.answer + "]");
        TestContainer container;
        // The first two settings are the ones to go. The Wi-Fi password and the album's password
        // are there to show that the reset leaves other secrets alone.
        ASSERT_TRUE(LoginPasswordUtil::saveLocalPassword("forgotten"));
        ASSERT_TRUE(LoginPasswordUtil::saveAutoLogin(true));
        ASSERT_TRUE(LoginPasswordUtil::saveWifiPassword("share"));
        const std::string album = FileUtil::documentDirectory() + "/.Trip";
        ASSERT_TRUE(FileManagerUtil::saveFilePassword(album, "trip"));

        Outcome o = reset(c.answer);
        EXPECT_EQ(o.status, c.status) << o.out;
        // This is expected for refusals too, so the list of what would go has to be printed
        // whatever the answer is.
        EXPECT_NE(o.out.find("  - the lock password\n  - automatic login\n"), std::string::npos) << o.out;
        EXPECT_EQ(o.out.find("forgotten"), std::string::npos) << "the password is never shown";
        reload();
        // The negation turns "still set" into "removed", so one line covers both outcomes of the
        // table.
        EXPECT_EQ(!LoginPasswordUtil::isLocalPasswordSet(), c.removed);
        EXPECT_EQ(!LoginPasswordUtil::getAutoLogin(), c.removed);
        EXPECT_TRUE(LoginPasswordUtil::isSameWifiPassword("share")) << "the Wi-Fi password stays";
        EXPECT_TRUE(FileManagerUtil::isSamePasswordFile(album, "trip")) << "item passwords stay";
    }
}

TEST(ResetLockCommand, NothingStoredIsNothingToReset) {
    TestContainer container;
    // The input is empty, as in the last case above, but the status is 0 and not 1: with nothing
    // stored, no confirmation is needed.
    Outcome o = reset("");
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("nothing to reset"), std::string::npos) << o.out;
}

TEST(ResetLockCommand, SaysWhyAStoredPasswordCannotBeReadAndMovesADamagedKeyAside) {
    TestContainer container;
    ASSERT_TRUE(LoginPasswordUtil::saveLocalPassword("abc"));
    // The password is saved before the key file is overwritten, so there is a stored password that
    // the damaged key can no longer read.
    const fs::path keyFile = PasswordCipherUtil::keyFilePath();
    {
        // The inner block closes the stream, which writes the text out before the command looks at
        // the file.
        std::ofstream out(keyFile, std::ios::trunc);
        out << "damaged\n";
    }
    Outcome o = reset("y\n");
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_NE(
        o.out.find("the lock password (it cannot be read: the cipher key file " + keyFile.string() + " is damaged"),
        std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("The damaged key file is now " + keyFile.string() + ".damaged-"), std::string::npos) << o.out;
    EXPECT_FALSE(fs::exists(keyFile));
    // What follows "damaged-" in the name is not fixed here, so the test counts names by their
    // beginning. Exactly one is expected: the old key moved aside, not copied, since the original
    // path must be gone.
    size_t kept = 0;
    for (const auto& e : fs::directory_iterator(platform::Container::preferences()))
        if (e.path().filename().string().starts_with("cipher.key.damaged-")) ++kept;
    EXPECT_EQ(kept, 1u) << "the damaged key is kept for inspection";

    // A new lock password can be set again: a new key is made for it.
    reload();
    EXPECT_FALSE(LoginPasswordUtil::isLocalPasswordSet());
    ASSERT_TRUE(LoginPasswordUtil::saveLocalPassword("new"));
    EXPECT_TRUE(LoginPasswordUtil::isSameLocalPassword("new"));
}
