// The executable: opens the container, counts the launch, launches the application and runs the
// main run loop until it is asked to stop (SIGINT or SIGTERM, or the console's quit or end of
// input), then writes the settings out and exits 0. The console stands in for the touch screen.
#include <fcntl.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "Common/Utils/services/SoftUtil.h"
#include "Common/Utils/services/SystemUtils.h"
#include "app/shell/AppDelegate.h"
#include "platform/auth/LocalAuthentication.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/Application.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/console/Console.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Window.h"
#include "photolibrary/PhotoZeltoManager.h"
#include "wifishare/FileShareController.h"
#include "wifishare/FileShareUtil.h"
#include "wifishare/WiFiShare.h"

namespace {

struct Options {
    std::string home;
    std::string logLevel;
    std::string script;
    std::string touchID = "none";
    std::string importPhotos;
    std::string album;
    std::string listen;
    bool console = true;
    bool version = false;
    bool help = false;
    std::string error;
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&](std::string& out) {
            if (auto eq = arg.find('='); eq != std::string_view::npos) {
                out = arg.substr(eq + 1);
            } else if (i + 1 < argc) {
                out = argv[++i];
            } else {
                o.error = std::string(arg) + " needs a value";
            }
        };
        if (arg == "--home" || arg.starts_with("--home=")) value(o.home);
        else if (arg == "--log" || arg.starts_with("--log=")) value(o.logLevel);
        else if (arg == "--script" || arg.starts_with("--script=")) value(o.script);
        else if (arg == "--touch-id" || arg.starts_with("--touch-id=")) value(o.touchID);
        else if (arg == "--import-photos" || arg.starts_with("--import-photos=")) value(o.importPhotos);
        else if (arg == "--album" || arg.starts_with("--album=")) value(o.album);
        else if (arg == "--listen" || arg.starts_with("--listen=")) value(o.listen);
        else if (arg == "--no-console") o.console = false;
        else if (arg == "--version") o.version = true;
        else if (arg == "--help" || arg == "-h") o.help = true;
        else o.error = "unknown option " + std::string(arg);
    }
    if (o.error.empty() && !o.console && !o.script.empty()) o.error = "--script needs the console";
    if (o.error.empty() && !o.console && o.touchID == "ask") o.error = "--touch-id ask needs the console";
    return o;
}

const char* kUsage =
    "usage: photozelto [--home DIR] [--log LEVEL] [--no-console | --script FILE] [--touch-id MODE]\n"
    "                  [--listen ADDRESS[:PORT]] [--version]\n"
    "  --home DIR       the application's container (default: ~/.local/share/photozelto)\n"
    "  --log LEVEL      debug, info, warning (default), error or off\n"
    "  --no-console     run without the console (a server, or a program driven otherwise)\n"
    "  --script FILE    read the console's commands from FILE; the session ends at its end or on quit\n"
    "  --touch-id MODE  the Touch ID stand-in: none (default), approve, deny or ask (the console asks)\n"
    "  --listen ADDRESS[:PORT]\n"
    "                   the Wi-Fi share server listens on this address only (127.0.0.1 for this machine;\n"
    "                   [::1]:PORT for IPv6); PORT 0 takes a free port (default: every IPv4 address, 41491)\n"
    "  --import-photos DIR [--album NAME]\n"
    "                   fill the device photo library from DIR's pictures and videos (into album NAME), and exit\n"
    "  --version        print the name and version, and exit\n";

// The application's delegate with the screens and the share server of the later subsystems: it
// builds the window at launch, and the console shows its key window.
std::shared_ptr<platform::ui::ApplicationDelegate> makeApplicationDelegate() {
    auto delegate = AppDelegate::create();
    delegate->setFileManagerControllerFactory([] { return PhotoZeltoManager::instance(); });
    delegate->setFileShareControllerFactory([] { return FileShareController::instance(); });
    delegate->setShareServerFactory([] { return WiFiShare::create(); });
    delegate->setShareServerAutoStart([] { return FileShareUtil::isAutomaticallyOpenShare(); });
    return delegate;
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parse(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "photozelto: %s\n%s", options.error.c_str(), kUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s\n", SoftUtil::soft_title_version().c_str());
        return 0;
    }
    if (!options.logLevel.empty()) {
        auto level = platform::Log::parseLevel(options.logLevel);
        if (!level) {
            std::fprintf(stderr, "photozelto: unknown log level %s\n%s", options.logLevel.c_str(), kUsage);
            return 2;
        }
        platform::Log::setLevel(*level);
    }
    if (!platform::LocalAuthentication::setMode(options.touchID)) {
        std::fprintf(stderr, "photozelto: unknown Touch ID mode %s\n%s", options.touchID.c_str(), kUsage);
        return 2;
    }
    if (!options.listen.empty() && !WiFiShare::setListenAddress(options.listen)) {
        std::fprintf(stderr, "photozelto: --listen needs an IP address (and a port): %s\n%s", options.listen.c_str(), kUsage);
        return 2;
    }
    int scriptFd = -1;
    if (!options.script.empty()) {
        scriptFd = ::open(options.script.c_str(), O_RDONLY | O_CLOEXEC);
        if (scriptFd < 0) {
            std::fprintf(stderr, "photozelto: cannot read %s: %s\n", options.script.c_str(), std::strerror(errno));
            return 1;
        }
    }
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

    const auto home = options.home.empty() ? platform::Container::defaultHome() : std::filesystem::path(options.home);
    if (!platform::Container::open(home)) {
        std::fprintf(stderr, "photozelto: cannot use %s as the application's folder\n", home.c_str());
        return 1;
    }
    if (!options.importPhotos.empty())
        return platform::photos::PhotoLibrary::importFolderCommand(options.importPhotos, options.album);

    auto& loop = platform::RunLoop::main();
    loop.addSource(signalFd, [&loop, signalFd] {
        signalfd_siginfo info;
        while (::read(signalFd, &info, sizeof info) == sizeof info) {
        }
        loop.stop();
    });

    auto& app = platform::ui::Application::shared();
    app.setDelegate(makeApplicationDelegate());
    app.finishLaunching();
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

    if (console) console->stop();
    app.terminate();
    platform::Thread::cancelAllAndWait(5.0);
    bool saved = platform::UserDefaults::standard().synchronize();
    ::close(signalFd);
    if (scriptFd >= 0) ::close(scriptFd);
    std::printf("%s stopped.\n", SoftUtil::title().c_str());
    return saved ? 0 : 1;
}
