// DroppedFailureTest.cpp — the build refuses a report of failure left unread: in each area whose
// operations report success or failure (files, settings, archives, the photo library, the share
// server), a planted call that drops the answer does not compile with the build's warnings as
// errors, and the same call passes once the answer is discarded on purpose, with (void).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TestContainer.h"
#include "TestPaths.h"

namespace {

struct PlantedCall {
    const char* area;
    const char* include;
    const char* declaration;  // the parameter the call is made on, if any
    const char* call;         // an expression whose answer reports success or failure
};

// Compiles `body` (with the includes of the call) as the build does, syntax only; answers the
// compiler's exit status and fills `output` with what it said.
int compile(const std::filesystem::path& folder, const PlantedCall& c, const std::string& body, std::string& output) {
    const auto source = folder / "planted.cpp";
    std::ofstream(source) << "#include \"" << c.include << "\"\n"
                          << "void planted(" << c.declaration << ") {\n"
                          << body << "\n}\n";
    const auto said = folder / "said.txt";
    const std::string command = "c++ -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I'" +
                                (std::filesystem::path(PZ_SOURCE_DIR) / "src").string() + "' '" + source.string() +
                                "' >'" + said.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(said);
    output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return status;
}

}  // namespace

TEST(DroppedFailure, TheBuildRefusesAnUnreadReportOfFailureInEachArea) {
    const PlantedCall calls[] = {
        {"files", "platform/foundation/AtomicFile.h", "", "platform::AtomicFile::write(\"/tmp/x\", \"bytes\")"},
        {"settings", "platform/foundation/UserDefaults.h", "", "platform::UserDefaults::standard().synchronize()"},
        {"archives", "archive/core/ArchiveEntryWriter.h", "ArchiveEntryWriter& writer", "writer.open()"},
        {"photo library", "platform/photos/PhotoLibrary.h", "platform::photos::PhotoLibrary& library",
         "library.performChangesAndWait([](auto&) {})"},
        {"share server", "platform/http/HTTPServer.h", "platform::http::HTTPServer& server", "server.start()"},
    };
    TestContainer container;
    const auto folder = container.home();
    for (const auto& c : calls) {
        SCOPED_TRACE(c.area);
        std::string said;
        EXPECT_NE(compile(folder, c, std::string(c.call) + ";", said), 0) << "a dropped answer compiled";
        EXPECT_NE(said.find("ignoring return value"), std::string::npos) << said;
        EXPECT_EQ(compile(folder, c, "(void)" + std::string(c.call) + ";", said), 0) << said;
    }
}
