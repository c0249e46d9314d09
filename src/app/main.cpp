// The executable: opens the container, counts the launch and runs the main run loop until it is
// asked to stop (SIGINT or SIGTERM), then writes the settings out and exits 0.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "Common/Utils/SoftUtil.h"
#include "Common/Utils/SystemUtils.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// What the command line asked for. An empty home or logLevel means the option was not given, and
// main then uses the default; a non-empty error makes main ignore all the other fields.
struct Options {
    std::string home;
    std::string logLevel;
    bool version = false;
    bool help = false;
    std::string error;
};

// Walks the arguments once and does not stop at a bad one, so when several are wrong, error holds
// the last message.
Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Takes the value after the first "=", so "--home=a=b" gives "a=b"; without "=" it takes
        // the next argument. The ++i moves the loop's own index, so that the value is not parsed
        // again as an option.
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
        else if (arg == "--version") o.version = true;
        else if (arg == "--help" || arg == "-h") o.help = true;
        else o.error = "unknown option " + std::string(arg);
    }
    return o;
}

const char* kUsage =
    "usage: photozelto [--home DIR] [--log LEVEL] [--version]\n"
    "  --home DIR    the application's container (default: ~/.local/share/photozelto)\n"
    "  --log LEVEL   debug, info, warning (default), error or off\n"
    "  --version     print the name and version, and exit\n";

}  // namespace

int main(int argc, char** argv) {
    Options options = parse(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "photozelto: %s\n%s", options.error.c_str(), kUsage);
        // Status 2 stands for a bad command line; failures of the setup or of the final write give
        // 1.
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

    // Block the stop signals in every thread (threads inherit the mask) and take them as a run-loop
    // source instead, so that the main loop ends between tasks and the settings are written out.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // SFD_NONBLOCK matters to the handler below, which reads until nothing is left: on a blocking
    // descriptor that last read would hang the main loop.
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
    SystemUtils::systemLogin();

    auto& loop = platform::RunLoop::main();
    loop.addSource(signalFd, [&loop, signalFd] {
        signalfd_siginfo info;
        // SIGINT and SIGTERM can both be pending, so every record is taken before the loop stops.
        // The read that finds none returns -1, which ends the while.
        while (::read(signalFd, &info, sizeof info) == sizeof info) {
        }
        loop.stop();
    });
    std::printf("%s running in %s (launch %llu). Press Ctrl-C to quit.\n", SoftUtil::soft_title_version().c_str(),
                platform::Container::home().c_str(), static_cast<unsigned long long>(SystemUtils::getLoginTimes()));
    // When stdout is a pipe or a file it is fully buffered, and without the flush this line could
    // stay unseen for as long as the loop runs.
    std::fflush(stdout);
    loop.run();

    // Threads are cancelled before the settings are written out, so that what they changed up to
    // then can go into that write.
    platform::Thread::cancelAllAndWait(5.0);
    // The result is kept for the exit status: a failed write of the settings ends the process with
    // 1, even after an orderly stop.
    bool saved = platform::UserDefaults::standard().synchronize();
    ::close(signalFd);
    std::printf("%s stopped.\n", SoftUtil::title().c_str());
    return saved ? 0 : 1;
}
