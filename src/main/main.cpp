// The executable: opens the container, counts the launch, launches the application and runs the
// main run loop until it is asked to stop (SIGINT or SIGTERM, or the console's quit or end of
// input), then ends the jobs (waiting a few seconds at most), writes the settings out and exits 0.
// The console stands in for the touch screen.
// --import-photos and --reset-lock run their command instead and exit. Only this folder writes to
// standard output.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Common/Utils/photos/PhotoLibraryWork.h"
#include "Common/Utils/services/GlobalConfig.h"
#include "Common/Utils/services/SoftUtil.h"
#include "Common/Utils/services/SystemUtils.h"
#include "app/preferences/HelpCategoryController.h"
#include "app/shell/AppDelegate.h"
#include "archive/screens/ArchiveBrowserService.h"
#include "browser/BrowserServices.h"
#include "editor/screen/EditorBrowserService.h"
#include "editor/screen/EditorServices.h"
#include "main/PhotoImportCommand.h"
#include "main/ProgramOptions.h"
#include "main/ResetLockCommand.h"
#include "media/MediaBrowserService.h"
#include "photolibrary/PhotoZeltoManager.h"
#include "photolibrary/server/QVHttpConnection.h"
#include "platform/auth/LocalAuthentication.h"
#include "platform/console/Console.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/VipsSetup.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/ui/PhotoLibraryAlerts.h"
#include "platform/photos/values/PhotoLibraryService.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Window.h"
#include "viewers/BaseWebViewController.h"
#include "viewers/LinkedFileLocks.h"
#include "viewers/ViewersBrowserService.h"
#include "wifishare/screens/FileShareController.h"
#include "wifishare/server/FileShareUtil.h"
#include "wifishare/server/WiFiShare.h"

// Under the leak checker (the sanitizer build) the caches that fontconfig (text drawn into pictures)
// and libx265 keep for the whole process are theirs, not leaks of this program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libx265.so\n"; }

namespace {

constexpr const char* kLogClass = "main";

// How long the end waits, in all, for the jobs still running to end: abandoned, each ends at its next
// step, well within it. One inside a library call that never looks at its flag (poppler reading a
// damaged PDF for minutes) is not waited for past it: the program ends around it.
constexpr double kJobsEndSeconds = 3;

// The editor's preview of a saved page is the viewers' help web screen.
class HelpPreviewService : public IEditorPreviewService {
public:
    std::shared_ptr<platform::ui::ViewController> createPreview(const std::string& path,
                                                                const std::string& title) override {
        auto screen = HelpWebViewController::instance();
        screen->setTitle(title);
        screen->setIsCanCanceled(true);
        screen->setUrl(platform::URL::fileURLWithPath(path));
        return screen;
    }
};

// The application's delegate with the screens and the share server of the later subsystems: it
// builds the window at launch, and the console shows its key window.
std::shared_ptr<platform::ui::ApplicationDelegate> makeApplicationDelegate() {
    // The libraries above the browser fill its service slots before any screen is made.
    BrowserServices::setArchive(std::make_shared<ArchiveBrowserService>());
    BrowserServices::setEditor(std::make_shared<EditorBrowserService>());
    auto delegate = AppDelegate::create();
    BrowserServices::setMedia(std::make_shared<MediaBrowserService>());
    BrowserServices::setViewers(std::make_shared<ViewersBrowserService>());
    // A link of a page a web view shows opens no file that a lock below the page guards.
    LinkedFileLocks::install();
    EditorServices::setPreview(std::make_shared<HelpPreviewService>());
    // The help topics open their pages in the same web screen.
    HelpCategoryController::setPageScreenFactory([](const platform::URL& page) {
        auto screen = HelpWebViewController::instance();
        screen->setUrl(page);
        return screen;
    });
    delegate->setFileManagerControllerFactory([] { return PhotoZeltoManager::instance(); });
    delegate->setFileShareControllerFactory([] { return FileShareController::instance(); });
    delegate->setShareServerFactory(
        [] { return WiFiShare::create([] { return std::make_shared<QVHttpConnection>(); }); });
    delegate->setShareServerAutoStart([] { return FileShareUtil::isAutomaticallyOpenShare(); });
    return delegate;
}

// The device's answer to the photo-library question. Given, --photo-access is that answer, as the
// device's settings would hold it. Without it, the console asks at the first start; without a
// console nobody can answer, so the question is answered no rather than left open with an empty
// library and no hint. The log says once what was decided and how to change it.
void answerPhotoAccess(const ProgramOptions& options) {
    using platform::photos::AuthorizationStatus;
    auto library = platform::photos::PhotoLibrary::shared();
    if (!library) return;
    const AuthorizationStatus before = library->authorizationStatus();
    if (options.photoAccess) {
        const AuthorizationStatus wanted =
            *options.photoAccess ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied;
        if (before != wanted) library->setAuthorizationStatus(wanted);
        PZ_LOG_WARN(kLogClass, __func__, "photo-library access: {} (--photo-access)",
                    *options.photoAccess ? "yes" : "no");
        return;
    }
    if (options.console) return;
    if (before == AuthorizationStatus::NotDetermined) {
        library->setAuthorizationStatus(AuthorizationStatus::Denied);
        PZ_LOG_WARN(kLogClass, __func__, "photo-library access: no (no console to ask; --photo-access yes allows it)");
    } else if (before != AuthorizationStatus::Authorized) {
        PZ_LOG_WARN(kLogClass, __func__, "photo-library access: no (answered before; --photo-access yes allows it)");
    }
}

// What became of the container's lock.
enum class ContainerLock { Taken, InUse, Unusable };

// Takes the open container for this process alone: an exclusive lock on Library/instance.lock,
// held until the process ends (the descriptor is never closed). InUse only when another process
// holds it; a lock file that cannot be made or locked (a read-only file system, a full disk, a
// file system without locks) makes the container Unusable, with the reason in `error`.
[[nodiscard]] ContainerLock lockContainerForThisProcess(platform::Error* error) {
    const std::string lockFile = (platform::Container::library() / "instance.lock").string();
    platform::FileDescriptor fd = platform::FileDescriptor::open(lockFile, O_RDWR | O_CREAT, 0644);
    if (!fd) {
        const int code = errno;
        PZ_LOG_ERROR(kLogClass, __func__, "cannot open {}: {}", lockFile, std::strerror(code));
        (void)platform::setError(error, platform::Error::posix(code, lockFile));
        return ContainerLock::Unusable;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        if (code == EWOULDBLOCK) {
            PZ_LOG_WARN(kLogClass, __func__, "in use by another process: {}", platform::Container::home().string());
            return ContainerLock::InUse;
        }
        PZ_LOG_ERROR(kLogClass, __func__, "cannot lock {}: {}", lockFile, std::strerror(code));
        (void)platform::setError(error, platform::Error::posix(code, lockFile));
        return ContainerLock::Unusable;
    }
    (void)fd.release();  // the lock lasts as long as the process
    return ContainerLock::Taken;
}

}  // namespace

int main(int argc, char** argv) {
    const ProgramOptions options = ProgramOptions::parse(argc, argv);
    // Asked for the usage or the version, the program answers that and does nothing else, whatever
    // else the command line holds: one rule for both, so that neither depends on what stands beside it.
    if (options.help) {
        std::fputs(ProgramOptions::usage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s\n", SoftUtil::soft_title_version().c_str());
        return 0;
    }
    if (!options.error.empty()) {
        std::fprintf(stderr, "photozelto: %s\n%s", options.error.c_str(), ProgramOptions::usage().c_str());
        return 2;
    }
    if (options.logLevel) platform::Log::setLevel(*platform::Log::parseLevel(*options.logLevel));
    platform::LocalAuthentication::setMode(options.touchID);
    if (options.listen && !WiFiShare::setListenAddress(*options.listen)) {
        std::fprintf(stderr, "photozelto: --listen needs an IP address (and a port): %s\n%s", options.listen->c_str(),
                     ProgramOptions::usage().c_str());
        return 2;
    }
    int scriptFd = -1;
    if (options.script) {
        scriptFd = ::open(options.script->c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (scriptFd < 0 || ::fstat(scriptFd, &st) != 0 || !S_ISREG(st.st_mode)) {
            const bool folder = scriptFd >= 0 && S_ISDIR(st.st_mode);
            std::fprintf(stderr, "photozelto: --script %s: %s\n", options.script->c_str(),
                         folder ? "a folder, not a file of commands"
                                : (scriptFd < 0 ? std::strerror(errno) : "not a regular file"));
            std::fputs(ProgramOptions::usage().c_str(), stderr);
            if (scriptFd >= 0) ::close(scriptFd);
            return 2;
        }
    }
    const auto home = options.home ? std::filesystem::path(*options.home) : platform::Container::defaultHome();
    // Before anything is made there: a folder holding what is not the program's is not its to tidy.
    if (platform::Error homeError; !platform::Container::mayBecomeHome(home, &homeError)) {
        // Named as given and, where the name holds "." or "..", as the folder it is: through a link
        // that may not be the folder the system would find by that name.
        const bool dotted = std::any_of(home.begin(), home.end(), [](const auto& c) { return c == "." || c == ".."; });
        const std::string named =
            dotted ? home.string() + " (" + platform::Container::homeFolder(home).string() + ")" : home.string();
        std::fprintf(stderr, "photozelto: cannot use %s as the application's folder: %s\n", named.c_str(),
                     homeError.localizedDescription().c_str());
        return 1;
    }
    if (!platform::Container::open(home)) {
        std::fprintf(stderr, "photozelto: cannot use %s as the application's folder\n", home.c_str());
        return 1;
    }
    // One application on a container: a second would overwrite the first's settings. The photo
    // import keeps to the photo library, whose own lock lets it run beside the application.
    if (options.command != ProgramOptions::Command::ImportPhotos) {
        platform::Error error;
        switch (lockContainerForThisProcess(&error)) {
            case ContainerLock::Taken:
                break;
            case ContainerLock::InUse:
                std::fprintf(stderr, "photozelto: %s is in use by another instance of the application\n",
                             platform::Container::home().c_str());
                return 1;
            case ContainerLock::Unusable: {
                // Not another program's doing: the home itself cannot hold the lock (a read-only file
                // system, say), and the reason is what the person can act on.
                const std::filesystem::path lockFile = platform::Container::library() / "instance.lock";
                std::fprintf(stderr, "photozelto: cannot use %s as the application's folder: %s: %s\n",
                             platform::Container::home().c_str(),
                             lockFile.lexically_relative(platform::Container::home()).c_str(),
                             error.localizedDescription().c_str());
                return 1;
            }
        }
    }
    // Asked on the terminal, where Ctrl-C still ends it with nothing changed.
    if (options.command == ProgramOptions::Command::ResetLock)
        return ResetLockCommand::run(std::cin, std::cout, std::cerr);

    // A console whose reader has gone must not end the program with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);

    // Block the stop signals in every thread (threads inherit the mask) and take them as a run-loop
    // source instead, so that the main loop ends between tasks and the settings are written out.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    int signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signalFd < 0) {
        std::perror("photozelto: signalfd");
        return 1;
    }

    // The picture library sets a variable of the environment when it starts; started lazily, by
    // whichever worker decodes first, that could race with another thread reading the environment
    // to start a decode helper, which the C library does not allow. Started here, while the program
    // has one thread.
    platform::vipsSetup::ensure();

    switch (options.command) {
        case ProgramOptions::Command::ImportPhotos:
            // Ctrl-C and SIGTERM stop the import between two files.
            return PhotoImportCommand::run(
                options.importFolder, options.album.value_or(""),
                [signalFd] {
                    signalfd_siginfo info;
                    return ::read(signalFd, &info, sizeof info) == sizeof info ? int(info.ssi_signo) : 0;
                },
                std::cout, std::cerr);
        case ProgramOptions::Command::ResetLock:
        case ProgramOptions::Command::Run:
            break;
    }

    auto& loop = platform::RunLoop::main();
    // A stop source: every wait of the loop, and a console command of many keys, ends on it.
    loop.addStopSource(signalFd, [&loop, signalFd] {
        signalfd_siginfo info;
        while (::read(signalFd, &info, sizeof info) == sizeof info) {}
        loop.stop();
    });

    answerPhotoAccess(options);
    // The screens outside the photo library reach it (the picker's items, exports, saves and
    // deletions) through the service the library gives.
    platform::photos::PhotoLibraryService::install(std::make_shared<PhotoLibraryWork>());
    // The library's questions (access, deletion) are put to the person at the console; without one
    // nobody could answer them, and the library asks nobody.
    if (options.console)
        platform::photos::PhotoLibrary::setQuestions(std::make_shared<platform::photos::PhotoLibraryAlerts>());
    // Where the page is: without the console (or on a port the system picked) nothing else says it
    // but the Sharing tab. Said once, when the share server first serves. A start that does not
    // serve is said too, whatever the log shows: the page is not there, and a person who started a
    // server must not have to read the log to learn it. Said once until it serves again, so that
    // each visit of the Sharing tab that tries again adds no line.
    bool sharingSaid = false, offSaid = false;
    const auto sharingToken = platform::NotificationCenter::defaultCenter().addObserver(
        WiFiShare::kFileShareChangeNotification, [&sharingSaid, &offSaid](const platform::Notification&) {
            auto config = GlobalConfig::shared();
            auto server = config ? std::dynamic_pointer_cast<WiFiShare>(config->httpServer()) : nullptr;
            if (!server) return;
            if (!server->isRunning()) {
                if (offSaid || server->startError().empty()) return;
                offSaid = true;
                const std::string address = WiFiShare::listenAddressSetting();
                std::fprintf(stderr, "Sharing is off: %s (%s, port %u)\n", server->startError().c_str(),
                             address.empty() ? "every IPv4 address" : address.c_str(), unsigned(server->port()));
                std::fflush(stderr);
                return;
            }
            offSaid = false;
            const std::string url = server->addressURL();
            if (sharingSaid || url.empty()) return;
            sharingSaid = true;
            std::fprintf(stderr, "Sharing at %s\n", url.c_str());
            std::fflush(stderr);
        });
    auto& app = platform::ui::Application::shared();
    app.setDelegate(makeApplicationDelegate());
    app.finishLaunching();
    // Switched off, the server serves only while the Sharing tab shows, and without the console no
    // tab ever shows: the program would serve nothing and say nothing of it.
    if (!options.console && !FileShareUtil::isAutomaticallyOpenShare()) {
        std::fputs(
            "Sharing is off: \"Open Automatically\" is off, so it serves only while the Sharing tab shows, "
            "which never happens without the console\n",
            stderr);
        std::fflush(stderr);
    }
    // The banner follows the launch, which has counted this launch.
    std::printf("%s running in %s (launch %llu). %s\n", SoftUtil::soft_title_version().c_str(),
                platform::Container::home().c_str(), static_cast<unsigned long long>(SystemUtils::getLoginTimes()),
                options.console ? "Type help for the commands, quit to leave." : "Press Ctrl-C to quit.");
    std::fflush(stdout);

    // The console reads a script, or standard input whatever it is (a terminal, a pipe or a file);
    // its end of input or quit ends the program. It starts after the launch's queued work.
    std::shared_ptr<platform::ui::Console> console;
    if (options.console) {
        const int input = scriptFd >= 0 ? scriptFd : STDIN_FILENO;
        console = platform::ui::Console::create(input, platform::ui::Console::writerTo(STDOUT_FILENO),
                                                platform::ui::ConsoleOptions::forInput(input));
        console->setOnEnd([&loop] { loop.stop(); });
        loop.post([console] { console->start(); });
    }
    loop.run();

    // A script whose commands did not all succeed ends with status 1, its failed lines named once
    // more where a caller looks (each error was written in the transcript with its line).
    std::vector<size_t> failedLines;
    if (console) {
        console->stop();
        if (options.script) failedLines = console->failedLines();
    }
    // Every job ends through its owner while what it uses is still there (the delegate stops the
    // share server, then every owner's jobs end, the screens' first); the last net ends the retired
    // ones. All within one bound: what still runs past it is left running.
    platform::NotificationCenter::defaultCenter().removeObserver(sharingToken);
    const auto endBy = std::chrono::steady_clock::now() + std::chrono::duration<double>(kJobsEndSeconds);
    const auto secondsLeft = [endBy] {
        return std::max(0.0, std::chrono::duration<double>(endBy - std::chrono::steady_clock::now()).count());
    };
    app.terminate();
    bool jobsEnded = platform::JobOwner::endEveryOwnersJobs(secondsLeft());
    jobsEnded = platform::Thread::cancelAllAndWait(secondsLeft()) && jobsEnded;
    if (jobsEnded) {
        // The screens and the share server end here, while what their ends use is still there: left
        // to the process-wide objects that hold them, they would end after main, among statics
        // already gone.
        app.setDelegate(nullptr);
        if (auto config = GlobalConfig::shared()) {
            config->setHttpServer(nullptr);
            config->setApp(nullptr);
        }
    } else {
        // A job still runs: nothing it may use goes (no screen, no service, no static). What is the
        // person's is written already or goes below; a file a job was writing is the kind a kill
        // leaves whole (written aside and put in place complete, its leftovers taken at the next
        // launch).
        PZ_LOG_WARN(kLogClass, "end", "jobs still running after {} s are not waited for", kJobsEndSeconds);
    }
    bool saved = platform::UserDefaults::standard().synchronize();
    ::close(signalFd);
    if (scriptFd >= 0) ::close(scriptFd);
    std::printf("%s stopped.\n", SoftUtil::title().c_str());
    int status = saved ? 0 : 1;
    if (!failedLines.empty()) {
        std::string lines;
        for (size_t line : failedLines) lines += (lines.empty() ? "" : ", ") + std::to_string(line);
        std::fprintf(stderr, "photozelto: %s: %zu command(s) failed, on line(s) %s\n", options.script->c_str(),
                     failedLines.size(), lines.c_str());
        status = 1;
    }
    if (!jobsEnded) {
        // The process ends here, its output written, without the static destructors, which would
        // pull what the jobs still use from under them (and wait for them).
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
