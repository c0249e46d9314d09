// ShareUpload.h — the files of one upload request on their way into the folder a browser shows.
//
// The body is written to disk as it arrives, chunk by chunk, never held whole: a raw body is one
// file; a multipart body gives one file per file part (MultipartReader). Every file of the request
// is staged in a folder of its own below the upload staging folder ("wifishare" in the temporary
// folder), so two uploads of the same name at once never meet. The files are handed over only
// when the whole body has arrived and every file is complete; whatever goes wrong — a name that
// cannot be a file name, a malformed or cut body, a full disk, a failed write — fails the whole
// request with the status to answer, and everything staged for it is deleted. Destruction deletes
// what is left in the request's folder. From its first file on, an upload counts as a running file
// job (RunningFileJobs) until it is destroyed.
//
// One object per request, used on the connection's thread.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Utils/files/RunningFileJobs.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/http/MultipartReader.h"

class ShareUpload : public platform::http::MultipartReader::Delegate {
public:
    struct StagedFile {
        std::string path;  // the staged file
        std::string name;  // the name it was uploaded under
    };

    // `stagingRoot`: the upload staging folder; the request's own folder is made in it when the
    // first file begins.
    explicit ShareUpload(std::string stagingRoot);
    ~ShareUpload() override;
    ShareUpload(const ShareUpload&) = delete;
    ShareUpload& operator=(const ShareUpload&) = delete;

    // A name a file may be stored under: one safe component of UTF-8, at most 255 bytes.
    static bool isAcceptableName(const std::string& name);

    // Why the place a file goes to does not take it: the status to answer (403: the file would
    // land where this browser has no access; 415: a type the place does not take) and a text for
    // the browser ("" for none: the status's own page).
    struct Refused {
        int status = 415;
        std::string message;
    };
    // Answers, for the name of a file about to be staged, why it is refused, or none when the
    // place takes it.
    using Refusal = std::function<std::optional<Refused>(const std::string& name)>;
    // Every file is asked about before a byte of it is written; a refused one fails the whole
    // request with its status and refusalMessage().
    void setRefusal(Refusal refusal) { refusal_ = std::move(refusal); }
    // The text of the refusal that failed the request; "" when none did, or it had none.
    const std::string& refusalMessage() const { return refusalMessage_; }

    // The whole body is the file `name`; false (and failed) when the name is not acceptable or the
    // file cannot be made.
    [[nodiscard]] bool beginRaw(const std::string& name);
    // The body is multipart with `boundary`.
    void beginMultipart(const std::string& boundary);
    // The next bytes of the body; false once the request has failed (the rest of the body is then
    // only to be read and dropped).
    [[nodiscard]] bool feed(const uint8_t* data, size_t size);
    // The body has ended: true when every file arrived whole (files() holds them); false with the
    // failure set otherwise, nothing staged left.
    [[nodiscard]] bool finish();

    bool failed() const { return failure_ != 0; }
    // 0 while nothing failed; else 400 (a refused name, a malformed or cut body), 403 (a place
    // this browser may not add to), 413 (form values too large), 415 (a type the place does not
    // take), 507 (no space left) or 500 (another write failure).
    int failureStatus() const { return failure_; }
    const std::string& failureReason() const { return reason_; }
    // Fails the request (the first failure is kept) and deletes everything staged.
    void fail(int status, std::string reason);
    // A failed write's status: 507 for a full disk or quota, else 500.
    static int statusForErrno(int code);

    const std::vector<StagedFile>& files() const { return files_; }
    // The values of the multipart parts that are not files.
    std::vector<std::pair<std::string, std::string>> fields() const;
    // Deletes the request's staging folder with whatever is still in it.
    void discard();

    // ---- MultipartReader::Delegate ----
    [[nodiscard]] bool beginFile(const platform::http::MultipartPart& part) override;
    [[nodiscard]] bool fileData(const uint8_t* data, size_t size) override;
    [[nodiscard]] bool endFile() override;

private:
    [[nodiscard]] bool openFile(const std::string& name);
    [[nodiscard]] bool closeFile();

    std::string stagingRoot_;
    Refusal refusal_;
    std::string refusalMessage_;
    // Held from the first file on: the cache clearing must not empty the staging folder under it.
    std::optional<RunningFileJobs::Scope> job_;
    std::string folder_;  // the request's staging folder, once made
    std::unique_ptr<platform::http::MultipartReader> reader_;
    bool raw_ = false;
    platform::FileDescriptor file_;
    StagedFile current_;
    std::vector<StagedFile> files_;
    int failure_ = 0;
    std::string reason_;
};
