// ConsoleEndToEndTest.cpp — the program started in a fresh container and driven by a console script.
#include <gtest/gtest.h>

#include "AppRunner.h"
#include "TestContainer.h"
#include "platform/console/Console.h"

TEST(ConsoleEndToEnd, ScriptShowsTheScreenAndHelpThenQuits) {
    TestContainer container;
    AppRun run = runApp({"--home", container.home().string()}, "help\nquit\nscreen\n");
    ASSERT_FALSE(run.timedOut) << run.output << run.errors;
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.output.find("(launch 1)"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Nav: {Button \"Files(0)\"} [Edit]\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("> help\n" + platform::ui::Console::helpText() + "> quit\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("> screen"), std::string::npos) << "nothing is read after quit";
}

TEST(ConsoleEndToEnd, EndOfScriptEndsTheProgramAndOptionsAreChecked) {
    TestContainer container;
    AppRun run = runApp({"--home", container.home().string(), "--touch-id", "approve"}, "bogus\n");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.output.find("> bogus\nerror: unknown command \"bogus\" (help lists the commands)\n"), std::string::npos)
        << run.output;
    run = runApp({"--home", container.home().string()}, "quit");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.output.find("(launch 2)"), std::string::npos) << "the same container, launched again";

    const std::vector<std::string> bad[] = {
        {"--touch-id", "sometimes"}, {"--no-console", "--script", "x"}, {"--no-console", "--touch-id", "ask"}};
    for (const auto& args : bad) {
        AppRun refused = runApp(args);
        EXPECT_EQ(refused.exitCode, 2) << args[0];
        EXPECT_NE(refused.errors.find("usage:"), std::string::npos);
    }
}
