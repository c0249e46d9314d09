// Atomic writes: the final name holds the old contents or the new ones, temporary files have names
// of their own and never stay behind, only one of several first writers wins, and among the user's
// files what a killed writer left goes at the next launch by its record, never by its name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "FileSystemFaults.h"
#include "KilledWriters.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/StagingRecord.h"

namespace fs = std::filesystem;
using platform::AtomicFile;
using platform::Error;

namespace {
size_t entriesIn(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}
}  // namespace

TEST(AtomicFile, ReplacesWholeOrNotAtAllAndLeavesNoTemporaryFile) {
    TestContainer container;
    const fs::path dir = container.home() / "w";
    fs::create_directories(dir);
    const fs::path file = dir / "settings.json";
    { std::ofstream(file) << "old"; }
    // A fixed "<file>.tmp" of someone else must neither be used nor disturbed.
    { std::ofstream(dir / "settings.json.tmp") << "foreign"; }

    struct Step {
        const char* what;
        bool commit;  // false: abandoned (or the object just goes away)
        AtomicFile::Durability durability;
        const char* contents;
        const char* expected;
    };
    using D = AtomicFile::Durability;
    // A cache write skips only the flushes, a copy all but the one before it replaces a file: the
    // file is still replaced whole or not at all.
    const Step steps[] = {{"abandoned write", false, D::Durable, "new contents", "old"},
                          {"committed write", true, D::Durable, "new contents", "new contents"},
                          {"abandoned cache write", false, D::Cache, "cache", "new contents"},
                          {"committed cache write", true, D::Cache, "cache", "cache"},
                          {"abandoned copy", false, D::Copy, "copy", "cache"},
                          {"committed copy", true, D::Copy, "copy", "copy"}};
    for (const auto& s : steps) {
        const std::string before = fixtures::readText(file);
        AtomicFile writer(file, 0600, s.durability);
        Error error;
        ASSERT_TRUE(writer.open(&error)) << error.localizedDescription();
        const fs::path temp = writer.temporaryPath();
        EXPECT_EQ(temp.parent_path(), dir) << "same folder, so the rename is atomic";
        EXPECT_TRUE(AtomicFile::isTemporaryName(temp.filename().string())) << temp;
        ASSERT_TRUE(writer.write(s.contents));
        EXPECT_EQ(fixtures::readText(file), before) << "nothing shows before the commit";
        if (s.commit) ASSERT_TRUE(writer.commit(&error)) << error.localizedDescription();
        else writer.abandon();
        EXPECT_FALSE(fs::exists(temp)) << s.what;
        EXPECT_EQ(fixtures::readText(file), s.expected) << s.what;
        EXPECT_EQ(entriesIn(dir), 2u) << s.what;
    }
    EXPECT_EQ(fixtures::readText(dir / "settings.json.tmp"), "foreign");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // One-call form, and failures that keep the old contents.
    Error error;
    EXPECT_TRUE(AtomicFile::write(file, std::string(100000, 'x'), &error));
    EXPECT_EQ(fixtures::readText(file).size(), 100000u);
    EXPECT_FALSE(AtomicFile::write(dir / "missing" / "f", "x", &error));
    EXPECT_EQ(error.code, ENOENT);
    fs::create_directories(dir / "taken");
    EXPECT_FALSE(AtomicFile::write(dir / "taken", "x", &error)) << "a folder is not replaced";
    EXPECT_TRUE(fs::is_directory(dir / "taken"));
    EXPECT_EQ(entriesIn(dir), 3u) << "no temporary file left by a failure";
}

TEST(AtomicFile, TemporaryNamesAreRecognisedAndFitTheNameLimit) {
    const std::pair<std::string, bool> names[] = {
        {".a.jpg.0123abcd.tmp", true}, {"a.jpg.tmp", false},      {".a.jpg.0123ABCD.tmp", false},
        {".a.jpg.0123abc.tmp", false}, {"..0123abcd.tmp", false}, {"a.jpg", false},
    };
    for (const auto& [name, temporary] : names) EXPECT_EQ(AtomicFile::isTemporaryName(name), temporary) << name;

    TestContainer container;
    const fs::path file = container.home() / std::string(255, 'n');
    EXPECT_TRUE(AtomicFile::write(file, "long name")) << "the temporary name is cut to fit";
    EXPECT_EQ(fixtures::readText(file), "long name");
}

TEST(AtomicFile, OfSeveralFirstWritersExactlyOneWins) {
    TestContainer container;
    const fs::path file = container.home() / "key";
    constexpr int kWriters = 8;
    std::atomic<int> winners{0}, refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kWriters; ++i) {
        threads.emplace_back([&, i] {
            AtomicFile writer(file);
            Error error;
            if (writer.open() && writer.write("writer " + std::to_string(i)) && writer.commitIfAbsent(&error))
                ++winners;
            else if (error.code == EEXIST) ++refused;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(winners, 1);
    EXPECT_EQ(refused, kWriters - 1);
    EXPECT_EQ(fixtures::readText(file).rfind("writer ", 0), 0u);
    for (const auto& e : fs::directory_iterator(container.home()))
        EXPECT_FALSE(AtomicFile::isTemporaryName(e.path().filename().string())) << e.path();
}

TEST(AtomicFile, WriteNewTakesTheFirstFreeNameAndNeverReplaces) {
    TestContainer container;
    const fs::path dir = container.home();
    auto nameFor = [&](int n) { return dir / (n == 1 ? std::string("Job.pdf") : "Job " + std::to_string(n) + ".pdf"); };
    const std::pair<const char*, const char*> writes[] = {
        {"first", "Job.pdf"}, {"second", "Job 2.pdf"}, {"third", "Job 3.pdf"}};
    for (auto [text, name] : writes) {
        auto path = AtomicFile::writeNew(nameFor, text);
        ASSERT_TRUE(path) << text;
        EXPECT_EQ(path->filename(), name);
        EXPECT_EQ(fixtures::readText(*path), text);
    }
    Error error;
    EXPECT_FALSE(AtomicFile::writeNew(nameFor, "fourth", 3, &error)) << "only three names allowed, all taken";
    EXPECT_EQ(error.code, EEXIST);
    EXPECT_EQ(fixtures::readText(dir / "Job.pdf"), "first");
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_FALSE(AtomicFile::isTemporaryName(e.path().filename().string())) << e.path();
}

namespace {
std::vector<std::string> temporaryNamesIn(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (AtomicFile::isTemporaryName(e.path().filename().string())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}
}  // namespace

// The writer of the test below, in a process of its own: it writes into the user's files of the
// container it is given and is killed before its commit.
TEST(AtomicFileKilledWriter, DISABLED_WriteUntilKilled) {
    const char* home = std::getenv("PZ_KILLED_WRITER_HOME");
    if (!home) GTEST_SKIP();
    ASSERT_TRUE(platform::Container::open(home));
    AtomicFile writer(platform::Container::documents() / "Work" / "notes.txt");
    ASSERT_TRUE(writer.open());
    ASSERT_TRUE(writer.write("half the notes"));
    fixtures::writerIsUnderWay();
}

TEST(AtomicFile, AmongTheUsersFilesWhatAKilledWriterLeftGoesAtLaunchByItsRecordOnly) {
    TestContainer container;
    const fs::path work = platform::Container::documents() / "Work";
    fs::create_directories(work);
    // A user's file that has a temporary file's name.
    fixtures::writeText(work / ".notes.txt.0123abcd.tmp", "mine");

    // A write of this process: recorded while it lasts, and only among the user's files (not in the
    // program's own folders, where names tell).
    {
        AtomicFile own(container.home() / "Library" / "own.json");
        ASSERT_TRUE(own.open());
        EXPECT_TRUE(fixtures::recordedItems().empty());
        AtomicFile writer(work / "notes.txt");
        ASSERT_TRUE(writer.open());
        EXPECT_EQ(fixtures::recordedItems(), std::vector<fs::path>{writer.temporaryPath()});
        EXPECT_EQ(AtomicFile::removeRecordedTemporaries(), 0u) << "its writer holds it";
        ASSERT_TRUE(writer.write("notes"));
        ASSERT_TRUE(writer.commit());
        EXPECT_TRUE(fixtures::recordedItems().empty());
        AtomicFile abandoned(work / "other.txt");
        ASSERT_TRUE(abandoned.open());
        abandoned.abandon();
        EXPECT_TRUE(fixtures::recordedItems().empty());
    }

    // A write of another process, while it works and once it was killed: another launch meanwhile
    // leaves the write under way alone.
    fixtures::WriterProcess writer("AtomicFileKilledWriter.DISABLED_WriteUntilKilled",
                                   "PZ_KILLED_WRITER_HOME=" + container.home().string());
    ASSERT_TRUE(writer.waitUntilUnderWay());
    const auto whileWriting = temporaryNamesIn(work);
    ASSERT_TRUE(platform::Container::open(container.home()));
    EXPECT_EQ(temporaryNamesIn(work), whileWriting);
    writer.kill();
    EXPECT_EQ(whileWriting.size(), 2u);

    // The next launch takes what the killed writer left, and only that.
    ASSERT_TRUE(platform::Container::open(container.home()));
    EXPECT_EQ(temporaryNamesIn(work), std::vector<std::string>{".notes.txt.0123abcd.tmp"});
    EXPECT_EQ(fixtures::readText(work / ".notes.txt.0123abcd.tmp"), "mine");
    EXPECT_EQ(fixtures::readText(work / "notes.txt"), "notes");
    EXPECT_TRUE(fixtures::recordedItems().empty());
}

// Among the user's files a temporary file is recorded before it exists: when its record cannot be
// written (the program's folder of records refuses), nothing is written there, and the file keeps
// what it had. In the program's own folders, where names tell, nothing needs a record.
TEST(AtomicFile, AmongTheUsersFilesNothingIsWrittenThatCannotBeRecorded) {
    TestContainer container;
    const fs::path work = platform::Container::documents() / "Work";
    fixtures::writeText(work / "notes.txt", "old notes");
    fs::create_directories(platform::StagingRecord::folder());
    testfaults::ReadOnlyFolder records(platform::StagingRecord::folder());
    if (!records.effective()) GTEST_SKIP() << records.whyNot();

    Error error;
    EXPECT_FALSE(AtomicFile::write(work / "notes.txt", "new notes", &error));
    EXPECT_NE(error.code, 0);
    EXPECT_EQ(fixtures::readText(work / "notes.txt"), "old notes");
    EXPECT_EQ(fixtures::namesIn(work), std::vector<std::string>{"notes.txt"}) << "no temporary file is left";
    EXPECT_TRUE(AtomicFile::write(container.home() / "Library" / "own.json", "{}"));
}
