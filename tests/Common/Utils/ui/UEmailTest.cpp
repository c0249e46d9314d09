// UEmailTest.cpp — mail from a screen: folders expanded into attachments, the size limit, the
// mailto fallback, and the composer closed whatever the result.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Common/Utils/ui/UEmail.h"
#include "TestFiles.h"
#include "UITestEnvironment.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/ui/Driver.h"
#include "platform/ui/controllers/AlertRegistry.h"
#include "platform/ui/controllers/Window.h"

namespace fs = std::filesystem;
using namespace platform;
using namespace platform::ui;
using platform::mail::MailComposeViewController;

namespace {
// Puts a screen into a visible key window and ties the mailer to that screen, so a composer
// presented by the mailer can be found on it.
struct UEmailTest : UITestEnvironment {
    std::shared_ptr<ViewController> screen = std::make_shared<ViewController>();
    std::shared_ptr<Window> window = Window::create();
    std::shared_ptr<UEmail> mail;
    // Member initialisers run after the base class constructor but before SetUp, so the documents
    // folder must already be known by then.
    fs::path docs = Container::documents();
    void SetUp() override {
        UITestEnvironment::SetUp();
        MailComposeViewController::setCanSendMail(true);
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        mail = UEmail::create(screen);
    }
    // The flag is static and outlives the fixture. One test switches it off, so it is restored
    // here for whichever test runs next.
    void TearDown() override {
        MailComposeViewController::setCanSendMail(true);
        UITestEnvironment::TearDown();
    }
    // Creates missing parent folders, so tests can name nested paths directly. Binary mode keeps
    // the byte count equal to the text's length, and the temporary stream is closed before the
    // function returns.
    void write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // Makes a file of an exact size without building its content in memory: an empty file is
    // created and then extended, which fills it with zeros.
    void sized(const fs::path& p, uint64_t size) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).close();
        fs::resize_file(p, size);
    }
    // Null when nothing is presented and also when something other than a mail composer is, so
    // tests use it to ask whether a mail is open.
    std::shared_ptr<MailComposeViewController> composer() {
        return std::dynamic_pointer_cast<MailComposeViewController>(screen->presentedViewController());
    }
    std::vector<fs::path> outbox() {
        std::vector<fs::path> out;
        // With an error code the iterator does not throw when the Outbox folder does not exist; it
        // is simply at its end, and the result is an empty list.
        std::error_code ec;
        for (auto& e : fs::directory_iterator(Container::device() / "Outbox", ec)) out.push_back(e.path());
        return out;
    }
};
}  // namespace

TEST_F(UEmailTest, FolderIsExpandedIntoAttachmentsAndSentToTheOutbox) {
    write(docs / "Album/a.jpg", "JPEGDATA");
    write(docs / "Album/sub/b.txt", "hello");
    // Must be left out: five files are written in all, but only four attachments are expected.
    write(docs / "Album/sub/.DS_Store", "x");
    write(docs / "Album/sub/c.weird", "??");
    write(docs / "note.txt", "note");
    // The single file comes before the folder, and this order decides the subject as well as the
    // first attachment.
    mail->emailFile({(docs / "note.txt").string(), (docs / "Album").string()});
    auto c = composer();
    ASSERT_TRUE(c) << "the composer is presented from the screen";
    EXPECT_EQ(c->subject(), "note.txt") << "the first file names the mail";
    EXPECT_TRUE(c->toRecipients().empty());
    ASSERT_EQ(c->attachments().size(), 4u);
    std::vector<std::pair<std::string, std::string>> got;
    for (auto& a : c->attachments()) got.emplace_back(a.fileName, a.mimeType);
    // The selection's order is kept, and within the folder its own file comes before those of the
    // subfolder. An unknown extension is still attached, with the general binary type.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"note.txt", "text/plain"},
                                                                     {"a.jpg", "image/jpeg"},
                                                                     {"b.txt", "text/plain"},
                                                                     {"c.weird", "application/octet-stream"}}));

    Driver d;
    ASSERT_TRUE(d.tapBarItem("Send"));
    EXPECT_EQ(screen->presentedViewController(), nullptr) << "closed after sending";
    auto files = outbox();
    ASSERT_EQ(files.size(), 1u);
    std::string eml = fixtures::readText(files[0]);
    EXPECT_NE(eml.find("Subject: note.txt\r\n"), std::string::npos);
    EXPECT_NE(eml.find("Content-Type: multipart/mixed; boundary="), std::string::npos);
    // Headers and body are matched as one piece, so the encoded bytes are proven to belong to
    // a.jpg. Its eight bytes take twelve base64 characters, the last of them padding.
    EXPECT_NE(
        eml.find("Content-Type: image/jpeg; name=\"a.jpg\"\r\nContent-Disposition: attachment; filename=\"a.jpg\"\r\n"
                 "Content-Transfer-Encoding: base64\r\n\r\nSlBFR0RBVEE=\r\n"),
        std::string::npos)
        << eml;
    EXPECT_NE(eml.find("filename=\"c.weird\""), std::string::npos);
}

TEST_F(UEmailTest, SizeLimitAtOneByteLessAtTheLimitAndOneByteOver) {
    // The limit itself is already refused: a total is accepted only while it is below
    // kMaxTotalSize.
    const std::pair<uint64_t, bool> cases[] = {
        {UEmail::kMaxTotalSize - 1, true}, {UEmail::kMaxTotalSize, false}, {UEmail::kMaxTotalSize + 1, false}};
    for (auto [size, accepted] : cases) {
        SCOPED_TRACE(size);
        // Removes the previous round's files, so each sum comes from this round alone.
        fs::remove_all(docs / "Big");
        // Split over a folder so that the sum, not one file, is what counts.
        sized(docs / "Big/one.bin", size / 2);
        // Takes the remainder instead of a second half, because halving an odd size drops a byte:
        // 7 is split into 3 and 4, not 3 and 3.
        sized(docs / "Big/deeper/two.bin", size - size / 2);
        mail->emailFile({(docs / "Big").string()});
        // Gives a queued alert the chance to appear before the alerts are counted.
        RunLoop::main().pump();
        EXPECT_EQ(composer() != nullptr, accepted);
        if (accepted) {
            EXPECT_EQ(composer()->attachments().size(), 2u);
            // Closes the composer so that the check after the branches holds for both outcomes and
            // the next round starts with nothing presented.
            composer()->cancel();
        } else {
            ASSERT_EQ(AlertRegistry::shared().count(), 1u);
            EXPECT_EQ(AlertRegistry::shared().top()->message(),
                      Bundle::named("FileBundle")->localizedStringForKey("EmailMaxFilesize"));
            AlertRegistry::shared().reset();
        }
        EXPECT_EQ(screen->presentedViewController(), nullptr);
    }
    EXPECT_TRUE(outbox().empty()) << "cancelled mails are not sent";
}

TEST_F(UEmailTest, ALinkInTheSelectionCountsWhatItAttaches) {
    // Each target alone reaches the limit, while a link is tiny. Counting the link instead of its
    // target would let the mail through.
    sized(docs / "outside/big.bin", UEmail::kMaxTotalSize);
    fs::create_directories(docs / "outside/folder");
    sized(docs / "outside/folder/big.bin", UEmail::kMaxTotalSize);
    fs::create_symlink(docs / "outside/big.bin", docs / "link-to-file");
    fs::create_symlink(docs / "outside/folder", docs / "link-to-folder");
    write(docs / "small.txt", "small");
    const struct {
        const char* what;
        std::vector<std::string> selection;
    } cases[] = {
        {"a link to a file", {(docs / "link-to-file").string()}},
        {"a link to a folder", {(docs / "link-to-folder").string()}},
        {"a file and a link", {(docs / "small.txt").string(), (docs / "link-to-file").string()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // At least the limit, not equal to it: the third selection adds the five bytes of
        // small.txt.
        EXPECT_GE(UEmail::totalSize(c.selection), UEmail::kMaxTotalSize);
        mail->emailFile(c.selection);
        RunLoop::main().pump();
        EXPECT_EQ(composer(), nullptr) << "over the limit through a link";
        EXPECT_EQ(AlertRegistry::shared().count(), 1u);
        AlertRegistry::shared().reset();
        // The expectations above do not stop the test, so a composer opened against them is closed
        // here and cannot disturb the next case.
        if (composer()) composer()->cancel();
    }

    // Below the limit, a link's target is what is counted and attached.
    write(docs / "outside/folder2/inner.txt", "inner");
    fs::create_symlink(docs / "outside/folder2", docs / "small-folder");
    fs::create_symlink(docs / "small.txt", docs / "small-link");
    const std::vector<std::string> selection{(docs / "small-link").string(), (docs / "small-folder").string()};
    // Five bytes from "small" and five from "inner", each reached through its link.
    EXPECT_EQ(UEmail::totalSize(selection), 10u);
    mail->emailFile(selection);
    ASSERT_TRUE(composer());
    std::vector<std::string> names;
    for (auto& a : composer()->attachments())
        names.push_back(a.fileName + "=" + std::string(a.data.begin(), a.data.end()));
    // A linked file is attached under the name of the link, whereas the files in a linked folder
    // keep their own names.
    EXPECT_EQ(names, (std::vector<std::string>{"small-link=small", "inner.txt=inner"}));
    composer()->cancel();
}

TEST_F(UEmailTest, MessageToRecipientsAndTheMailtoFallback) {
    mail->setRecipients({"help@example.com"});
    mail->emailMessage("<b>Hi</b>", "About");
    ASSERT_TRUE(composer());
    EXPECT_EQ(composer()->toRecipients(), (std::vector<std::string>{"help@example.com"}));
    EXPECT_EQ(composer()->messageBody(), "<b>Hi</b>");
    composer()->cancel();

    // With no files there is no name to take, so the subject is a single space and not an empty
    // text.
    EXPECT_EQ(UEmail::getEmailSubject({}), " ");
    // Without mail on the device no composer opens; a mailto address is opened instead. x.txt was
    // never written, and the address names no file: the subject is an encoded space and the body
    // is empty.
    MailComposeViewController::setCanSendMail(false);
    mail->emailFile({(docs / "x.txt").string()});
    EXPECT_EQ(composer(), nullptr);
    EXPECT_EQ(Application::shared().openedURLs(), (std::vector<std::string>{"mailto:?cc=&subject=%20&body="}));
}
