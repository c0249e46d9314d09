// MailComposerConsoleEndToEndTest.cpp — the mail composer in the built program, used through the
// console: what is typed into its To field and its body is what the message in device/Outbox
// holds, for a file mailed from a viewer and for the About screen's prepared message to the
// maker, which its e-mail row opens.
#include <gtest/gtest.h>

#include <filesystem>

#include "AppRunner.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

namespace {

struct SentMail {
    std::string headers;  // up to the first blank line
    std::string text;     // the text part, decoded
};

// The one message of the outbox, with its text part decoded; fails the test when there is not
// exactly one.
SentMail onlyMailSent(const std::string& transcript) {
    const fs::path outbox = platform::Container::device() / "Outbox";
    const auto mails = fixtures::namesIn(outbox);
    EXPECT_EQ(mails.size(), 1u) << transcript;
    if (mails.size() != 1) return {};
    const std::string eml = fixtures::readText(outbox / mails[0]);
    SentMail out;
    out.headers = eml.substr(0, eml.find("\r\n\r\n"));
    const std::string part = "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    const size_t at = eml.find(part);
    EXPECT_NE(at, std::string::npos) << eml;
    if (at == std::string::npos) return out;
    const size_t start = at + part.size();
    std::string encoded;
    for (size_t i = start; i < eml.size() && eml.compare(i, 2, "--") != 0; ++i)
        if (eml[i] != '\r' && eml[i] != '\n') encoded += eml[i];
    const auto bytes = platform::Base64::decode(encoded);
    EXPECT_TRUE(bytes) << encoded;
    if (bytes) out.text.assign(bytes->begin(), bytes->end());
    return out;
}

AppRun runMailScript(const TestContainer& c, const std::string& script) {
    AppRun r = runApp({"--home", c.home().string()}, script);
    EXPECT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;
    EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;
    return r;
}

}  // namespace

TEST(MailComposerConsoleEndToEnd, AFileMailSendsTheTypedAddressesAndBody) {
    TestContainer c;
    fixtures::writeText(platform::Container::documents() / "Papers" / "notes.txt", "first line\n");
    // The To field has the keyboard while it is empty; a tap on the body moves it there.
    AppRun r = runMailScript(c,
                             "tap 1.1\ntap notes.txt\nwait idle\ntap #112\nalert Share\nwait for Mail\ntap Mail\n"
                             "wait for \"Subject: notes.txt\"\ntype \"ann@example.org; bo@example.org\"\ntouch\n"
                             "type \"Hello body text\"\ntap Send\nwait gone \"Subject: notes.txt\"\n");
    EXPECT_NE(transcriptAfter(r.output, "tap Mail").find("TextField [To] (editing)"), std::string::npos) << r.output;
    const SentMail mail = onlyMailSent(r.output);
    EXPECT_NE(mail.headers.find("To: ann@example.org, bo@example.org\r\n"), std::string::npos) << mail.headers;
    EXPECT_EQ(mail.text, "Hello body text");
}

TEST(MailComposerConsoleEndToEnd, TheAboutScreensEmailRowOpensThePreparedMessage) {
    TestContainer c;
    AppRun r = runMailScript(c,
                             "tab Settings\ntap About\ntap Email\nwait for \"Subject: PhotoZelto\"\n"
                             "type \"Hello maker\"\ntap Send\nwait gone \"Subject: PhotoZelto\"\n");
    const std::string about = transcriptAfter(r.output, "tap About");
    EXPECT_NE(about.find("  1) Cell \"Email\" | \"support@photozelto.app\" (i)\n"
                         "  2) Cell \"Web Site\" | \"https://photozelto.app\" (i)\n"
                         "  3) Cell \"Write a Review\" | \"Thank you for your support!\" (i)\n"),
              std::string::npos)
        << r.output;
    // The maker's address is filled in, so the body has the keyboard: the typing goes after the
    // device details.
    EXPECT_NE(transcriptAfter(r.output, "tap Email").find("TextField \"support@photozelto.app\"\n"), std::string::npos)
        << r.output;
    const SentMail mail = onlyMailSent(r.output);
    EXPECT_NE(mail.headers.find("To: support@photozelto.app\r\n"), std::string::npos) << mail.headers;
    EXPECT_NE(mail.headers.find("Subject: PhotoZelto\r\n"), std::string::npos) << mail.headers;
    EXPECT_EQ(mail.text.rfind(std::string(9, '\n'), 0), 0u) << mail.text;
    EXPECT_NE(mail.text.find("\nDevice:"), std::string::npos) << mail.text;
    EXPECT_NE(mail.text.find("PhotoZelto v1.0.0Hello maker"), std::string::npos) << mail.text;
}
