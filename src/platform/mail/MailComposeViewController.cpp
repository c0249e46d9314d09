/*
 * Shows a mail form inside a navigation controller and turns its contents into a MIME message in
 * the outbox. The composer's own fields hold the message: setters change them and rebuild the
 * form, while each change typed into the form is copied back through takeTypedText(). send()
 * composes the text from those fields, writes it as a new file and reports to the delegate;
 * cancel() and saveDraft() go straight to that report. The composer owns the form and the form
 * refers back weakly, so neither keeps the other alive in a circle.
 */
#include "platform/mail/MailComposeViewController.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <random>

#include <fmt/format.h>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/views/TextField.h"
#include "platform/ui/views/TextView.h"

namespace {
constexpr const char* kLogClass = "MailComposeViewController";
}  // namespace

namespace platform::mail {

namespace {
std::atomic<bool> g_canSend{true};

// Base64 in lines of 76 characters, each ended by CRLF (a message body or an attachment).
std::string base64Lines(const void* data, size_t size) {
    // 57 bytes fill a line of 76 characters, so 58 bytes give one full line and a second of 4. The
    // break after the last line lets a multipart boundary that follows start on a line of its own.
    return Base64::encode(data, size, {.length = 76, .lineBreak = "\r\n", .breakAfterLastLine = true});
}

// A header value on one line: line breaks would let a value add headers of its own.
std::string oneLine(const std::string& s) {
    // Each break character becomes one space, so a CRLF leaves two.
    std::string out;
    for (char c : s) out += (c == '\r' || c == '\n') ? ' ' : c;
    return out;
}

// True for bytes 0x20 to 0x7E except the quote and the backslash, which would need escaping inside
// the quoted form that parameter() writes. An empty string passes.
bool isPlainAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') return false;
    return true;
}

// An encoded word for header text outside plain ASCII.
std::string headerText(const std::string& s) {
    std::string v = oneLine(s);
    // "Hello" stays as it is; "é", the bytes C3 A9, becomes "=?UTF-8?B?w6k=?=".
    return isPlainAscii(v) ? v : "=?UTF-8?B?" + Base64::encode(v) + "?=";
}

// `param="value"`, or the RFC 2231 form for names outside plain ASCII.
std::string parameter(const std::string& name, const std::string& value) {
    std::string v = oneLine(value);
    if (isPlainAscii(v)) return name + "=\"" + v + "\"";
    std::string out = name + "*=UTF-8''";
    // Works byte by byte on the UTF-8 text: "é.txt" becomes %C3%A9.txt. The unsigned type matters,
    // as std::isalnum() is undefined for negative values.
    for (unsigned char c : v) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') out += char(c);
        else out += fmt::format("%{:02X}", c);
    }
    return out;
}

// The ", " between entries is what addressesIn() splits on, so a list shown in the To field can be
// read back.
std::string join(const std::vector<std::string>& v) {
    std::string out;
    for (auto& s : v) out += (out.empty() ? "" : ", ") + oneLine(s);
    return out;
}

// The addresses typed into the To field: separated by "," or ";", blanks around them dropped.
std::vector<std::string> addressesIn(const std::string& typed) {
    std::vector<std::string> out;
    std::string current;
    // Stores the trimmed piece, or nothing when it is blank: "ann; bob ,," gives "ann" and "bob",
    // and the empty pieces after the commas vanish.
    auto flush = [&] {
        const auto b = current.find_first_not_of(" \t");
        if (b != std::string::npos) out.push_back(current.substr(b, current.find_last_not_of(" \t") - b + 1));
        current.clear();
    };
    for (char c : typed) {
        if (c == ',' || c == ';') flush();
        else current += c;
    }
    // The last address has no separator after it, so it is still waiting here.
    flush();
    return out;
}

// The composer's form: the fields as the user sees them. The To field and the body take what the
// user types, and the composer keeps it as it is typed, so that what is sent is what was shown.
class MailForm : public ui::ViewController, public ui::TextFieldDelegate, public ui::TextViewDelegate {
public:
    // Rebuilds the whole form from the composer's fields, stacking rows of 30 from the top. The
    // form must already be owned by a shared_ptr, since it hands itself out as a delegate.
    void fill(const MailComposeViewController& mail) {
        auto& v = view();
        // Iterates over a copy, because removing a subview changes the view's own list.
        for (auto& sub : std::vector<std::shared_ptr<ui::View>>(v->subviews())) sub->removeFromSuperview();
        double y = 0;
        auto addLabel = [&](const std::string& text) {
            auto l = ui::Label::create({0, y, v->frame().width(), 30});
            l->setText(text);
            v->addSubview(l);
            y += 30;
        };
        auto self = std::static_pointer_cast<MailForm>(shared_from_this());
        to_ = ui::TextField::create({0, y, v->frame().width(), 30});
        to_->setPlaceholder(kToPlaceholder);
        to_->setText(join(mail.toRecipients()));
        to_->setKeyboardType(kEmailKeyboard);
        to_->setAutocapitalizationType(0);
        // Set after the text, so that filling the field cannot count as typing. At this point
        // body_ is still the previous view or null, and typed() would copy that stale text into
        // the message.
        to_->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(self));
        v->addSubview(to_);
        y += 30;
        if (!mail.ccRecipients().empty()) addLabel("Cc: " + join(mail.ccRecipients()));
        addLabel("Subject: " + mail.subject());
        for (auto& a : mail.attachments())
            addLabel(fmt::format("Attachment: {} ({}, {} bytes)", a.fileName, a.mimeType, a.data.size()));
        // The body takes the height that is left. In a view 480 high with one Cc line and one
        // attachment, the four rows end at 120 and leave 360; with too many rows the height stops
        // at 0 rather than going negative.
        body_ = ui::TextView::create({0, y, v->frame().width(), std::max(0.0, v->frame().height() - y)});
        body_->setText(mail.messageBody());
        body_->setDelegate(std::weak_ptr<ui::TextViewDelegate>(self));
        v->addSubview(body_);
    }

    void setComposer(std::weak_ptr<MailComposeViewController> composer) { composer_ = std::move(composer); }
    std::vector<std::string> typedRecipients() const {
        return to_ ? addressesIn(to_->text()) : std::vector<std::string>{};
    }
    std::string typedBody() const { return body_ ? body_->text() : std::string(); }

    // As on the device, the keyboard goes to the To field while it is empty, else to the body; a
    // tap on the other moves it there.
    void viewDidAppear(bool animated) override {
        ui::ViewController::viewDidAppear(animated);
        // A field that already has the keyboard keeps it when the view appears again.
        if (!to_ || !body_ || to_->isFirstResponder() || body_->isFirstResponder()) return;
        if (to_->text().empty()) to_->becomeFirstResponder();
        else body_->becomeFirstResponder();
    }

    void textFieldDidChange(ui::TextField&) override { typed(); }
    void textViewDidChange(ui::TextView&) override { typed(); }

private:
    static constexpr const char* kToPlaceholder = "To";
    static constexpr int64_t kEmailKeyboard = 7;  // the keyboard of e-mail addresses

    // The composer reads both fields whichever one changed; once it is gone, typing has no effect.
    void typed() {
        if (auto composer = composer_.lock()) composer->takeTypedText();
    }

    std::weak_ptr<MailComposeViewController> composer_;
    std::shared_ptr<ui::TextField> to_;
    std::shared_ptr<ui::TextView> body_;
};
}  // namespace

std::shared_ptr<MailComposeViewController> MailComposeViewController::create() {
    auto mail = std::make_shared<MailComposeViewController>();
    auto form = std::make_shared<MailForm>();
    // form_ has to be set before refresh() or setSubject() runs, as both use it without a null
    // check.
    mail->form_ = form;
    form->setComposer(mail);
    mail->setViewControllers({form}, false);
    // The composer owns the form, and the form's bar buttons hold these handlers; a strong pointer
    // here would close the circle and the composer would never be freed.
    std::weak_ptr<MailComposeViewController> weak = mail;
    form->navigationItem().setLeftBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::SystemItem::Cancel, [weak](ui::BarButtonItem&) {
            if (auto m = weak.lock()) m->cancel();
        }));
    form->navigationItem().setRightBarButtonItem(
        ui::BarButtonItem::withTitle("Send", ui::BarButtonItemStyle::Done, [weak](ui::BarButtonItem&) {
            if (auto m = weak.lock()) m->send();
        }));
    mail->refresh();
    return mail;
}

bool MailComposeViewController::canSendMail() { return g_canSend.load(); }
void MailComposeViewController::setCanSendMail(bool can) { g_canSend.store(can); }
std::filesystem::path MailComposeViewController::outbox() { return Container::device() / "Outbox"; }

void MailComposeViewController::setSubject(std::string subject) {
    subject_ = std::move(subject);
    form_->setTitle(subject_);
    refresh();
}

void MailComposeViewController::setMessageBody(std::string body, bool isHTML) {
    body_ = std::move(body);
    isHTML_ = isHTML;
    refresh();
}

void MailComposeViewController::addAttachmentData(std::vector<uint8_t> data, std::string mimeType,
                                                  std::string fileName) {
    attachments_.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
    refresh();
}

// Text typed earlier survives the rebuild because takeTypedText() has already stored it. The cast
// holds because create() puts a MailForm in form_.
void MailComposeViewController::refresh() { static_cast<MailForm&>(*form_).fill(*this); }

// Does not call refresh(): that would replace the very field the user is typing in.
void MailComposeViewController::takeTypedText() {
    const auto& form = static_cast<const MailForm&>(*form_);
    to_ = form.typedRecipients();
    body_ = form.typedBody();
}

std::string MailComposeViewController::composeMIME() const {
    std::string out;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char date[64];
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    if (!to_.empty()) out += "To: " + join(to_) + "\r\n";
    if (!cc_.empty()) out += "Cc: " + join(cc_) + "\r\n";
    out += "Subject: " + headerText(subject_) + "\r\n";
    out += std::string("Date: ") + date + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    // The body is sent as base64 for both types, so UTF-8 text and long lines need no further
    // care.
    std::string bodyType = std::string(isHTML_ ? "text/html" : "text/plain") + "; charset=UTF-8";
    std::string bodyPart = "Content-Type: " + bodyType + "\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                           base64Lines(body_.data(), body_.size());
    // Without attachments the body part's own headers simply continue the message's headers, and
    // no boundary is needed.
    if (attachments_.empty()) return out + bodyPart;

    std::mt19937_64 rng(std::random_device{}());
    // Base64 has no "-", so no encoded line can be mistaken for this boundary; the random number
    // makes it differ between messages.
    std::string boundary = fmt::format("----=_PZ_{:016x}", rng());
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "This is a multi-part message in MIME format.\r\n";
    out += "--" + boundary + "\r\n" + bodyPart;
    for (auto& a : attachments_) {
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + oneLine(a.mimeType) + "; " + parameter("name", a.fileName) + "\r\n";
        out += "Content-Disposition: attachment; " + parameter("filename", a.fileName) + "\r\n";
        out += "Content-Transfer-Encoding: base64\r\n\r\n";
        out += base64Lines(a.data.data(), a.data.size());
    }
    // The two dashes after the boundary mark the end of the last part.
    out += "--" + boundary + "--\r\n";
    return out;
}

std::optional<std::filesystem::path> MailComposeViewController::send() {
    // The delegate closes the composer from within finish() and may drop its last owner; this
    // keeps the object alive until send() returns.
    auto keep = shared_from_this();
    std::error_code ec;
    // The error code is not looked at here: if the folder is missing, the write below fails and is
    // reported as Failed.
    std::filesystem::create_directories(outbox(), ec);
    std::string text = composeMIME();
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    Error error;
    // The stamp counts whole seconds in UTC, so the number n is what tells apart messages sent
    // within the same second.
    auto path = AtomicFile::writeNew([&](int n) { return outbox() / fmt::format("Mail-{}-{}.eml", stamp, n); }, text,
                                     10000, &error);
    if (!path) {
        PZ_LOG_ERROR(kLogClass, __func__, "cannot write to the outbox: {}", error.localizedDescription());
        finish(MailComposeResult::Failed, Error{"MFMailComposeErrorDomain", 1, {}});
        return std::nullopt;
    }
    PZ_LOG(kLogClass, __func__, "sent {} attachments={}", path->filename().string(), attachments_.size());
    finish(MailComposeResult::Sent, std::nullopt);
    return path;
}

void MailComposeViewController::cancel() { finish(MailComposeResult::Cancelled, std::nullopt); }

void MailComposeViewController::saveDraft() { finish(MailComposeResult::Saved, std::nullopt); }

// The composer does not close itself. If the delegate is gone, nothing is reported and the
// composer stays as it is.
void MailComposeViewController::finish(MailComposeResult result, const std::optional<Error>& error) {
    if (auto d = delegate_.lock()) d->mailComposeControllerDidFinish(*this, result, error);
}

}  // namespace platform::mail
