// MailComposeViewControllerTest.cpp — the composed message as MIME text.
#include <gtest/gtest.h>

#include "TestContainer.h"
#include "platform/mail/MailComposeViewController.h"

using platform::mail::MailComposeViewController;

TEST(MailComposeViewControllerTest, HeadersStayOnOneLineAndNonAsciiIsEncoded) {
    TestContainer container;
    auto m = MailComposeViewController::create();
    m->setToRecipients({"a@example.com\r\nBcc: evil@example.com"});
    m->setSubject("Caf\xC3\xA9");
    m->setMessageBody("body", false);
    m->addAttachmentData({1, 2, 3}, "application/octet-stream", "r\xC3\xA9sum\xC3\xA9.bin");
    std::string mime = m->composeMIME();
    // Looks for Bcc at the start of a line; the same text within the recipient's line would do no
    // harm.
    EXPECT_EQ(mime.find("\r\nBcc:"), std::string::npos) << "a value cannot add a header";
    // The five UTF-8 bytes of the subject encode to Q2Fmw6k=, with one padding sign.
    EXPECT_NE(mime.find("Subject: =?UTF-8?B?Q2Fmw6k=?=\r\n"), std::string::npos);
    EXPECT_NE(mime.find("filename*=UTF-8''r%C3%A9sum%C3%A9.bin"), std::string::npos);
    // The blank line before AQID ties the match to the start of a part's body. Bytes 1, 2, 3 fill
    // one base64 group, so there is no padding.
    EXPECT_NE(mime.find("\r\n\r\nAQID\r\n"), std::string::npos) << "attachment bytes in base64";

    auto plain = MailComposeViewController::create();
    // The true flag marks the body as HTML, hence text/html below.
    plain->setMessageBody("hello", true);
    std::string single = plain->composeMIME();
    EXPECT_EQ(single.find("multipart"), std::string::npos) << "no attachments: a single part";
    EXPECT_NE(single.find("Content-Type: text/html; charset=UTF-8"), std::string::npos);
}
