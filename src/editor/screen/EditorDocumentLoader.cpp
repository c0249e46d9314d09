/*
 * Turns a file into text plus the name of the encoding that gave it, trying the chosen encoding
 * first and the detector after. Opening copies the path and encoding on the caller's thread,
 * reads, counts lines and makes the backup in the screen's job, then passes the result to the main
 * thread. A later change of encoding reads directly, without a job or a new backup. Both paths
 * store the encoding that decoded the text before the screen receives it.
 */
#include "editor/screen/EditorDocumentLoader.h"

#include <fcntl.h>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/AccessGate.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/text/DetectorCharacter.h"
#include "Common/Utils/text/EncodingUtil.h"
#include "app/screens/ScreenJob.h"
#include "editor/screen/EditorBak.h"
#include "editor/screen/EditorDocumentSaver.h"
#include "editor/syntax/EditorUtils.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"

namespace {
constexpr const char* kLogClass = "EditorDocumentLoader";
}  // namespace

EditorDocumentLoader::Reading EditorDocumentLoader::read(const std::string& path,
                                                         const std::optional<std::string>& encoding) {
    auto thread = platform::Thread::current();
    auto cancelled = [&thread] { return thread->isCancelled(); };
    Reading out;
    // "Automatic" skips this block and goes straight to the detector; a named encoding gets there
    // only when its own attempts give no text.
    if (!encoding || *encoding != kAutomatic) {
        const uint64_t code = EncodingUtil::convertStringToNSStringEncoding(encoding);
        if ((out.text = EncodingUtil::readFileText(path, code, cancelled))) {
            out.encoding = encoding;
            return out;
        }
        // Both tests are needed: the name must be a known charset and map to UTF-8, otherwise
        // lenient decoding is passed over for detection.
        if (encoding && EncodingUtil::isKnownCharset(*encoding) && code == EncodingUtil::kUTF8Encoding) {
            platform::Utf::Census census;
            auto fd = platform::FileDescriptor::openFile(path);
            if (fd && (out.text = DetectorCharacter::readFileLenientUTF8(fd.get(), census, cancelled, false))) {
                out.encoding = encoding;
                // One ill-formed sequence is enough: a count of 1 sets the flag, 0 leaves it
                // clear.
                out.replaced = census.illFormed > 0;
                return out;
            }
        }
    }
    std::string detected;
    if ((out.text = DetectorCharacter::detectorTextWithFilePath(path, detected, &out.replaced))) {
        out.encoding = detected;
        return out;
    }
    // The detector was given this flag to write, so it is cleared for a reading without text.
    out.replaced = false;
    return out;
}

std::u16string EditorDocumentLoader::templateText(const std::string& extension) {
    const auto resource = EditorUtils::sourceURLWithName("template", extension);
    if (!resource) return {};
    // A template is read like any text: UTF-8 first, else what the detector finds.
    if (auto text = EncodingUtil::readFileText(*resource, EncodingUtil::kUTF8Encoding)) return std::move(*text);
    std::string used;
    return DetectorCharacter::detectorTextWithFilePath(*resource, used).value_or(u"");
}

void EditorDocumentLoader::open() {
    // Path and encoding are copied before the job starts, so its thread never reads encoding_.
    const std::string path = screen_.documentPath();
    const std::optional<std::string> encoding = encoding_;
    // The screen, which owns the loader, lives while its job's body runs.
    screen_.startReading([this, path, encoding](ScreenJob& job) {
        Reading reading = read(path, encoding);
        if (job.isCancelled()) return;  // the overlay's cancel closed the screen already
        // The lines are counted here, not by the screen as it takes the text.
        platform::ui::TextLines lines;
        // A count stopped by cancel ends the job here, before any backup is made.
        if (reading.text && !lines.count(*reading.text, [&job] { return job.isCancelled(); })) return;
        std::string kept;
        platform::Error keptError;
        // A failed copy does not stop the opening: kept goes on to the screen as it stands.
        if (reading.text && !EditorBak::isAmongBackups(path))
            EditorBak::backupFilePath(path, EditorBak::getSystemEditorAutoBak(), &kept, &keptError);
        // A copy that would not have the text's locks is not made, and the user learns why.
        std::string notKept;
        if (keptError.domain == AccessGate::kErrorDomain) notKept = EditorDocumentSaver::copyNotLockedNotice(keptError);
        if (reading.text)
            PZ_LOG(kLogClass, "open", "{}: {} units in {} lines read, handed to the screen",
                   FileUtil::getFileName(path), reading.text->size(), lines.lineCount());
        // Taken only while this reading is the screen's job.
        job.onMain([&] {
            // The block borrows the job's locals by reference and moves out of them, so nothing
            // after it may use reading, lines or kept.
            opened(std::move(reading), std::move(lines), std::move(kept));
            if (!notKept.empty()) screen_.tell(notKept);
        });
        screen_.readingEnded();
    });
}

void EditorDocumentLoader::opened(Reading reading, platform::ui::TextLines lines, std::string keptCopy) {
    // Set even when there is no text, so a failed opening leaves no encoding name.
    encoding_ = reading.encoding;
    if (!reading.text) return screen_.textUnreadable();
    screen_.textOpened(std::move(*reading.text), std::move(lines), reading.replaced, std::move(keptCopy));
}

void EditorDocumentLoader::readAgain(std::optional<std::string> encoding) {
    encoding_ = std::move(encoding);
    Reading reading = read(screen_.documentPath(), encoding_);
    if (!reading.text) {
        // The text on screen stays: a reading that gave nothing never replaces it.
        screen_.tell(BasicLocalizedString("FileNotReadAsText"));
        return;
    }
    // The name that decoded the text replaces the one asked for: after "Automatic" it is the
    // detector's.
    encoding_ = reading.encoding;
    screen_.textReadAgain(std::move(*reading.text), reading.replaced);
}

void EditorDocumentLoader::encodingChosen(const platform::Notification& notification) {
    std::weak_ptr<EditorDocumentLoader> weak;
    // This pointer shares the owner's lifetime but points at the loader; with no owner it stays
    // empty and a hopped call does nothing.
    if (auto owner = screen_.owner()) weak = std::shared_ptr<EditorDocumentLoader>(owner, this);
    if (platform::hopToMain([weak, copy = notification] {
            if (auto self = weak.lock()) self->encodingChosen(copy);
        }))
        return;
    const auto* name = notification.objectAs<std::string>();
    // An announcement that carries no string is read as "Automatic".
    readAgain(name ? *name : std::string(kAutomatic));
}
