// ConsoleSession.cpp — the commands of the session around the screen: the application's life
// cycle, files and pasteboard contents handed over by other applications, the Touch ID question
// and the end of the session.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/console/Console.h"
#include "platform/console/ConsoleCommand.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/views/DumpText.h"

namespace {
constexpr const char* kLogClass = "Console";
}  // namespace

namespace fs = std::filesystem;

namespace platform::ui {

namespace {
// The application that hands files over, as the delegate's Open-in hook sees it.
constexpr const char* kOpenInSource = "console";
}  // namespace

Console::Result Console::lifeCycle(const ConsoleCommand& cmd) {
    auto& app = Application::shared();
    const bool inBackground = app.applicationState() == ApplicationState::Background;
    if (cmd.name == "background") {
        if (inBackground) return {false, false, "the application is already in the background"};
        app.enterBackground();
    } else {
        if (!inBackground) return {false, false, "the application is not in the background"};
        app.enterForeground();
    }
    return {};
}

Console::Result Console::openIn(const ConsoleCommand& cmd) {
    if (!Container::isOpen()) return {false, false, "the application has no Documents folder"};
    const fs::path source = cmd.joinedArgs();
    std::error_code ec;
    if (!FileStatus::leadsToFile(source.string())) return {false, false, "there is no file " + source.string()};
    // The platform copies a handed-over file into Documents/Inbox under a name not yet taken. The
    // copy takes its name only once it is whole: one that fails (a full disk) leaves nothing there
    // that a later launch would hand over as the file.
    const fs::path inbox = Container::documents() / "Inbox";
    fs::create_directories(inbox, ec);
    const std::string stem = source.stem().string(), ext = source.extension().string();
    fs::path dest;
    bool copied = false;
    for (int n = 0; n < 1000 && !copied; ++n) {
        dest = inbox / (n == 0 ? source.filename().string() : stem + "-" + std::to_string(n) + ext);
        if (FileStatus::exists(dest.string())) continue;
        Error error;
        const FileDescriptor in = FileDescriptor::openFile(source.string(), 0, &error);
        AtomicFile copy(dest, 0644, AtomicFile::Durability::Copy);
        copied = in && copy.open(&error) && copy.writeFrom(in, &error) && copy.commitIfAbsent(&error);
        // A name taken meanwhile means the next one.
        if (!copied && !(error.domain == Error::kPOSIXDomain && error.code == EEXIST))
            return {false, false, "cannot copy " + source.string() + ": " + error.localizedDescription()};
    }
    if (!copied) return {false, false, "Documents/Inbox has no free name for " + source.filename().string()};
    const std::string url = URL::fileURLWithPath(dest.string()).absoluteString();
    // Handing a file over brings the application to the front first, as the platform does.
    auto& app = Application::shared();
    if (app.applicationState() == ApplicationState::Background) app.enterForeground();
    bool accepted = app.handleOpenURL(url, kOpenInSource);
    PZ_LOG(kLogClass, __func__, "url={} accepted={}", url, accepted);
    return {true, true, "Open-in: Documents/Inbox/" + dest.filename().string() + (accepted ? " accepted" : " refused")};
}

Console::Result Console::pasteboard(const ConsoleCommand& cmd) {
    auto& board = Pasteboard::general();
    const std::string what = cmd.args.empty() ? std::string() : cmd.args[0];
    if (what.empty()) {
        std::string text = board.string() ? "text " + quotedText(*board.string()) : "no text";
        text += ", " + std::to_string(board.images().size() + (board.image().isNull() ? 0 : 1)) + " picture(s)";
        return {true, false, "pasteboard: " + text};
    }
    if (what == "clear") {
        board.clear();
        return {true, false, "pasteboard: empty"};
    }
    if (what == "text" && cmd.args.size() > 1) {
        board.setImages({});
        board.setImage(platform::Image());
        board.setString(cmd.joinedArgs(1));
        return {true, false, "pasteboard: text " + quotedText(cmd.joinedArgs(1))};
    }
    if (what == "picture" && cmd.args.size() > 1) {
        const fs::path source = cmd.joinedArgs(1);
        std::ifstream in(source, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        if (!in.good() && !in.eof()) return {false, false, "cannot read " + source.string()};
        if (bytes.empty() || platform::Image::withData(bytes).isNull())
            return {false, false, source.string() + " is not a picture"};
        board.setString("");
        board.setImage(platform::Image());
        board.setImages({Pasteboard::Item{platform::Image(), std::move(bytes)}});
        return {true, false, "pasteboard: the picture " + source.filename().string()};
    }
    return {false, false, "pasteboard text TEXT | pasteboard picture FILE | pasteboard clear"};
}

Console::Result Console::touchID(const ConsoleCommand& cmd) {
    if (!touchID_) return {false, false, "there is no Touch ID question"};
    auto answer = std::move(touchID_->answer);
    touchID_.reset();
    answer(cmd.name[0] == 'y');
    return {};
}

Console::Result Console::quit(const ConsoleCommand&) {
    end();
    return {true, false, {}};
}

void Console::askTouchID(const std::string& reason, std::function<void(bool)> answer) {
    if (!running_) return answer(false);
    // A newer question replaces one left unanswered, as the sensor shows one prompt at a time.
    if (touchID_) {
        auto old = std::move(touchID_->answer);
        touchID_.reset();
        old(false);
    }
    touchID_ = Question{reason, std::move(answer)};
    PZ_LOG(kLogClass, __func__, "reason={}", reason);
    if (options_.liveRedraw) checkRedraw();
}

}  // namespace platform::ui
