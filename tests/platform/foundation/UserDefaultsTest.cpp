// The settings store: what is set survives a restart with its type, damaged files do not stop the
// application, and the file is written atomically, only when something changed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;
using platform::Container;
using platform::UserDefaults;
using platform::Value;

namespace {

fs::path preferencesFile() {
    return Container::preferences() / (platform::Bundle::main().bundleIdentifier() + ".json");
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> folderNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace

TEST(UserDefaults, ValuesSurviveARestartWithTheirTypes) {
    TestContainer container;
    UserDefaults& defaults = UserDefaults::standard();
    ASSERT_EQ(defaults.filePath(), preferencesFile());

    const Value::Dictionary stored{
        {"flag", true},
        {"one", 1},
        {"twoReal", 2.0},
        {"text12", "12"},
        {"blob", Value::Data{0, 1, 0xFF}},
        {"when", platform::Date(1700000000.25)},
        {"list", Value::Array{1, "two", Value::Array{}}},
        {"$data", Value::Dictionary{{"$date", "not a date"}, {"inner", Value::Dictionary{}}}},
    };
    for (const auto& [key, value] : stored) defaults.setObject(value, key);
    ASSERT_TRUE(defaults.synchronize());

    // A second store on the same file, as the next launch would have.
    UserDefaults reopened(defaults.filePath());
    for (const auto& [key, value] : stored) EXPECT_EQ(reopened.objectForKey(key), value) << key;

    // Opening the container again re-reads the file and drops what was never written.
    defaults.setObject("unsaved", "pending");
    ASSERT_TRUE(Container::open(container.home()));
    for (const auto& [key, value] : stored) EXPECT_EQ(defaults.objectForKey(key), value) << key;
    EXPECT_FALSE(defaults.objectForKey("pending").has_value());
}

TEST(UserDefaults, NullRemovesAndRegisteredDefaultsAreNeverWritten) {
    TestContainer container;
    UserDefaults defaults(container.home() / "store.json");
    defaults.registerDefaults({{"registered", 5}, {"shadowed", "default"}});
    defaults.setObject("mine", "shadowed");
    defaults.setInteger(1, "kept");
    defaults.setInteger(2, "dropped");
    defaults.setObject(Value(), "dropped");

    EXPECT_EQ(defaults.objectForKey("registered"), Value(5));
    EXPECT_EQ(defaults.objectForKey("shadowed"), Value("mine"));
    EXPECT_FALSE(defaults.objectForKey("dropped").has_value());
    EXPECT_EQ(defaults.dictionaryRepresentation(),
              (Value::Dictionary{{"registered", 5}, {"shadowed", "mine"}, {"kept", 1}}));

    // Removing the stored value uncovers the registered one again.
    defaults.setObject(nullptr, "shadowed");
    EXPECT_EQ(defaults.objectForKey("shadowed"), Value("default"));

    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(Value::fromJSON(fixtures::readText(defaults.filePath())), Value(Value::Dictionary{{"kept", 1}}));
    EXPECT_FALSE(UserDefaults(defaults.filePath()).objectForKey("registered").has_value());
}

TEST(UserDefaults, TypedReadersConvertLikeThePlatform) {
    UserDefaults defaults;                 // memory only
    defaults.setObject("42", "percentD");  // written with "%d"
    defaults.setObject(7, "number");
    defaults.setObject(0.5, "half");
    defaults.setObject(true, "flag");
    defaults.setObject("YES", "yes");
    defaults.setObject("no", "no");
    defaults.setObject(Value::Data{1}, "data");
    defaults.setObject(Value::Array{1}, "array");
    defaults.setObject(Value::Dictionary{{"a", 1}}, "dict");
    defaults.setObject(platform::Date(99), "date");

    struct Case {
        const char* key;
        std::optional<std::string> text;
        int64_t integer;
        double real;
        bool boolean;
    };
    const Case cases[] = {
        {"percentD", "42", 42, 42.0, true},
        {"number", "7", 7, 7.0, true},
        {"half", "0.5", 0, 0.5, true},
        {"flag", "1", 1, 1.0, true},
        {"yes", "YES", 0, 0.0, true},
        {"no", "no", 0, 0.0, false},
        {"data", std::nullopt, 0, 0.0, false},
        {"array", std::nullopt, 0, 0.0, false},
        {"dict", std::nullopt, 0, 0.0, false},
        {"date", std::nullopt, 0, 0.0, false},
        {"missing", std::nullopt, 0, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(defaults.stringForKey(c.key), c.text);
        EXPECT_EQ(defaults.integerForKey(c.key), c.integer);
        EXPECT_DOUBLE_EQ(defaults.doubleForKey(c.key), c.real);
        EXPECT_EQ(defaults.boolForKey(c.key), c.boolean);
    }

    EXPECT_EQ(defaults.arrayForKey("array"), (Value::Array{1}));
    EXPECT_FALSE(defaults.arrayForKey("dict").has_value());
    EXPECT_EQ(defaults.dictionaryForKey("dict"), (Value::Dictionary{{"a", 1}}));
    EXPECT_FALSE(defaults.dictionaryForKey("array").has_value());
    EXPECT_EQ(defaults.dataForKey("data"), (Value::Data{1}));
    EXPECT_FALSE(defaults.dataForKey("yes").has_value());
    EXPECT_TRUE(defaults.synchronize());  // nothing on disk to write to is not a failure
}

TEST(UserDefaults, DamagedFileIsMovedAsideAndTheStoreStartsEmpty) {
    const std::pair<const char*, std::string> cases[] = {
        {"garbage", std::string("\x00\xFF\xFEgarbage{", 11)},
        {"array instead of object", "[1, 2, 3]"},
        {"truncated", "{\n  \"a\": 1,\n  \"b\": [1, 2"},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        TestContainer container;
        const fs::path file = preferencesFile();
        writeFile(file, bytes);
        ASSERT_TRUE(Container::open(container.home()));

        UserDefaults& defaults = UserDefaults::standard();
        EXPECT_FALSE(defaults.objectForKey("a").has_value());
        EXPECT_FALSE(fs::exists(file));

        const std::string prefix = file.filename().string() + ".damaged-";
        int damaged = 0;
        for (const std::string& name : folderNames(file.parent_path())) {
            if (name.rfind(prefix, 0) != 0) continue;
            ++damaged;
            std::string seconds = name.substr(prefix.size());
            EXPECT_FALSE(seconds.empty());
            EXPECT_EQ(seconds.find_first_not_of("0123456789"), std::string::npos) << name;
            EXPECT_EQ(fixtures::readText(file.parent_path() / name), bytes);
        }
        EXPECT_EQ(damaged, 1);

        defaults.setInteger(3, "fresh");
        ASSERT_TRUE(defaults.synchronize());
        EXPECT_EQ(Value::fromJSON(fixtures::readText(file)), Value(Value::Dictionary{{"fresh", 3}}));
    }
}

TEST(UserDefaults, SynchronizeWritesAtomicallyAndOnlyWhenChanged) {
    TestContainer container;
    UserDefaults& defaults = UserDefaults::standard();
    const fs::path file = preferencesFile();

    // Nothing set: nothing written.
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_FALSE(fs::exists(file));

    defaults.setString("value", "key");
    ASSERT_TRUE(defaults.synchronize());
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(folderNames(file.parent_path()), std::vector<std::string>{file.filename().string()});

    // With no change since, a second synchronize must not touch the disk: the file removed behind
    // the store's back stays removed.
    fs::remove(file);
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_FALSE(fs::exists(file));

    defaults.setInteger(2, "other");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(Value::fromJSON(fixtures::readText(file)), Value(Value::Dictionary{{"key", "value"}, {"other", 2}}));
    EXPECT_EQ(folderNames(file.parent_path()), std::vector<std::string>{file.filename().string()});
}

TEST(UserDefaults, ConcurrentWritersLoseNothing) {
    TestContainer container;
    UserDefaults& defaults = UserDefaults::standard();
    constexpr int kThreads = 8;
    constexpr int kKeys = 500;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<int> failedWrites(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < kKeys; ++k) {
                std::string key = "t" + std::to_string(t) + "-k" + std::to_string(k);
                defaults.setObject(Value::Array{t, k, key}, key);
                if (defaults.objectForKey(key) != Value(Value::Array{t, k, key})) ++mismatches[t];
                if (k % 100 == 99 && !defaults.synchronize()) ++failedWrites[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(mismatches[t], 0) << t;
        EXPECT_EQ(failedWrites[t], 0) << t;
    }
    ASSERT_TRUE(defaults.synchronize());

    UserDefaults reopened(preferencesFile());
    EXPECT_EQ(reopened.dictionaryRepresentation().size(), static_cast<size_t>(kThreads * kKeys));
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeys; ++k) {
            std::string key = "t" + std::to_string(t) + "-k" + std::to_string(k);
            ASSERT_EQ(reopened.objectForKey(key), Value(Value::Array{t, k, key})) << key;
        }
}

TEST(UserDefaults, SynchronizeFailsAndKeepsValuesWhenTheFolderCannotBeWritten) {
    TestContainer container;
    UserDefaults& defaults = UserDefaults::standard();
    const fs::path folder = Container::preferences();

    // A regular file where the folder should be: not even root can write below it.
    fs::remove_all(folder);
    writeFile(folder, "not a folder");
    int probe = ::open((folder / "probe").c_str(), O_WRONLY | O_CREAT, 0644);
    if (probe >= 0) {
        ::close(probe);
        GTEST_SKIP() << "the folder stand-in is writable here";
    }

    defaults.setString("kept", "key");
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_EQ(defaults.stringForKey("key"), "kept");
    EXPECT_EQ(fixtures::readText(folder), "not a folder");

    // Once the folder is back, the next synchronize writes what the failed one could not.
    fs::remove(folder);
    fs::create_directories(folder);
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(UserDefaults(preferencesFile()).stringForKey("key"), "kept");
}

// ---- Two processes writing one settings file ----

namespace {

constexpr int kWriterRounds = 40;
constexpr int kReadyFd = 98;      // the child says it has read the file (still empty) and waits
constexpr int kStartGateFd = 99;  // the child's end of the pipe both writers wait on

// What a writer's store holds after its round `round`: the file, whole, must be one of these.
Value::Dictionary writerStore(const std::string& writer, int64_t round) {
    return {{"writer", writer},
            {writer + "-round", round},
            // Large enough that two writers' bytes would interleave if they shared a file.
            {writer + "-payload", std::string(48 * 1024, writer[0])}};
}

// The round of the writer whose whole store `file` holds; none when it holds anything else.
std::optional<int64_t> roundOfWholeStore(const Value& file) {
    if (!file.isDictionary()) return std::nullopt;
    auto writer = file.asDictionary()->find("writer");
    if (writer == file.asDictionary()->end() || !writer->second.isString()) return std::nullopt;
    const std::string name = *writer->second.stringValue();
    auto round = file.asDictionary()->find(name + "-round");
    if (round == file.asDictionary()->end() || !round->second.isInteger()) return std::nullopt;
    if (file != Value(writerStore(name, round->second.integerValue()))) return std::nullopt;
    return round->second.integerValue();
}

}  // namespace

// The child: opens the settings file named by the environment before either writer has written,
// waits at the start gate, then writes its own store into it round after round, and checks after
// each write that the file holds one whole store. Run only by the test below, in a process of its
// own.
TEST(UserDefaultsWriterChild, DISABLED_WriteRounds) {
    const char* file = std::getenv("PZ_SETTINGS_WRITER_FILE");
    const char* writer = std::getenv("PZ_SETTINGS_WRITER_NAME");
    if (!file || !writer) GTEST_SKIP();
    UserDefaults defaults{fs::path(file)};
    ASSERT_TRUE(defaults.dictionaryRepresentation().empty());
    char c = '+';
    ASSERT_EQ(::write(kReadyFd, &c, 1), 1);
    ::close(kReadyFd);
    while (::read(kStartGateFd, &c, 1) > 0) {}
    for (int round = 0; round < kWriterRounds; ++round) {
        for (const auto& [key, value] : writerStore(writer, round)) defaults.setObject(value, key);
        ASSERT_TRUE(defaults.synchronize()) << "round " << round;
        auto onDisk = Value::fromJSON(fixtures::readText(file));
        ASSERT_TRUE(onDisk && roundOfWholeStore(*onDisk)) << "round " << round;
    }
}

TEST(UserDefaults, TwoWriterProcessesOnOneFileEachWriteAWholeFile) {
    TestContainer container;
    const fs::path file = preferencesFile();
    fs::create_directories(file.parent_path());

    int ready[2], gate[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
    std::vector<pid_t> children;
    for (const char* writer : {"a", "b"}) {
        // Everything the child needs is made before the fork: only dup2 and exec follow it.
        const std::string envFile = "PZ_SETTINGS_WRITER_FILE=" + file.string();
        const std::string envName = std::string("PZ_SETTINGS_WRITER_NAME=") + writer;
        char* const argv[] = {const_cast<char*>("child"),
                              const_cast<char*>("--gtest_filter=UserDefaultsWriterChild.DISABLED_WriteRounds"),
                              const_cast<char*>("--gtest_also_run_disabled_tests"), nullptr};
        char* const envp[] = {const_cast<char*>(envFile.c_str()), const_cast<char*>(envName.c_str()), nullptr};
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // dup2 leaves the copies open across exec; the gate's write end closes there, so the
            // gate opens for both children when the parent closes its own.
            if (::dup2(ready[1], kReadyFd) < 0 || ::dup2(gate[0], kStartGateFd) < 0) ::_exit(126);
            ::execve("/proc/self/exe", argv, envp);
            ::_exit(127);
        }
        children.push_back(pid);
    }
    ::close(ready[1]);
    ::close(gate[0]);
    // Both have read the file before either writes: each store holds its own keys only.
    int readyCount = 0;
    char c;
    while (readyCount < 2 && ::read(ready[0], &c, 1) == 1) ++readyCount;
    ::close(ready[0]);
    EXPECT_EQ(readyCount, 2);
    ::close(gate[1]);  // both start now
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer process status " << status;
    }

    // The last write wins whole: it is some writer's last round, and nothing else lies beside it.
    auto onDisk = Value::fromJSON(fixtures::readText(file));
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(roundOfWholeStore(*onDisk), std::optional<int64_t>(kWriterRounds - 1));
    EXPECT_EQ(folderNames(file.parent_path()), std::vector<std::string>{file.filename().string()});
    // The next start reads it rather than setting it aside.
    ASSERT_TRUE(Container::open(container.home()));
    EXPECT_TRUE(UserDefaults::standard().objectForKey("writer").has_value());
}
