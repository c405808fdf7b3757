/*
 * Runs the built executable with --statusline as a child process. JSON goes in on standard input,
 * and HOME points at a temporary folder. The tests check the printed summary, the exit status and
 * the limits file that ClaudeLink::limitsFile places under that home. Input with rate limits
 * rewrites the file with only its rate_limits object. Input without them leaves the file
 * untouched. Malformed, huge, deeply nested or closed input still prints one newline-ended line
 * and exits 0. The last test installs the command through ClaudeLink and runs it from a shell.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "claude/ClaudeLink.h"
#include "core/Time.h"
#include "support/Process.h"
#include "support/TemporaryFolder.h"

using namespace orlavo;
using orlavo::test::ProcessOptions;
using orlavo::test::readFile;
using orlavo::test::runProcess;
using orlavo::test::TemporaryFolder;
using orlavo::test::writeFile;

namespace {

// A reset time one hour ahead, in whole epoch seconds printed as an integer, so the JSON number
// has no fraction unless a case adds one.
std::string inAnHour() {
    const double seconds = epochSeconds(std::chrono::system_clock::now()) + 3600;
    return std::to_string(static_cast<long long>(seconds));
}

// Used percentages of 23 and 60 show as 77% and 40% left. The cwd holds "secret" so a test can
// check that nothing beyond the rate limits is stored.
std::string statusJson() {
    return R"({"session_id":"abc","cwd":"/secret/project","model":{"id":"claude-opus-4"},"rate_limits":{"five_hour":{"used_percentage":23,"resets_at":)" +
           inAnHour() + R"(},"seven_day":{"used_percentage":60,"resets_at":)" + inAnHour() + "}}}";
}

class StatusLineCommandTest : public ::testing::Test {
  protected:
    // options is taken by value, so adding input and HOME never touches the caller's copy. Each
    // run writes under this fixture's own home.
    test::ProcessResult run(std::string input, ProcessOptions options = {}) const {
        options.input = std::move(input);
        options.environment.push_back("HOME=" + home.path().string());
        return runProcess({ORLAVO_EXECUTABLE, "--statusline"}, options);
    }
    std::filesystem::path limitsFile() const { return ClaudeLink::limitsFile(home.path()); }

    TemporaryFolder home;
};

} // namespace

TEST_F(StatusLineCommandTest, KeepsOnlyTheRateLimitsAndPrintsTheSummary) {
    const auto result = run(statusJson());
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "5h 77% left \u00B7 week 40% left\n");
    const std::string stored = readFile(limitsFile());
    // rfind at position 0 tests that the text starts with the prefix. The stored object begins
    // with resets_at, although the input gave used_percentage first.
    EXPECT_EQ(stored.rfind(R"({"rate_limits":{"five_hour":{"resets_at":)", 0), 0u) << stored;
    EXPECT_EQ(stored.find("secret"), std::string::npos);
    EXPECT_EQ(stored.find('\n'), std::string::npos);
}

TEST_F(StatusLineCommandTest, InputWithoutLimitsLeavesTheFileAlone) {
    writeFile(limitsFile(), "kept");
    const auto result = run(R"({"model":{"id":"x"}})");
    EXPECT_EQ(result.exitStatus, 0);
    // With no limits the line falls back to the bare program name.
    EXPECT_EQ(result.output, "Orlavo\n");
    EXPECT_EQ(readFile(limitsFile()), "kept");
}

TEST_F(StatusLineCommandTest, BadInputStillPrintsALineAndExitsZero) {
    // 100000 nested brackets test how deeply nested input is handled.
    const std::string deep = R"({"rate_limits":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    // In turn: empty input, invalid UTF-8, deep nesting, exponents that overflow a double,
    // integers beyond 64 bits, and a reset time with a fraction.
    const std::string cases[] = {
        "",
        "garbage \xff\xfe",
        deep,
        R"({"rate_limits":{"five_hour":{"used_percentage":1e999999,"resets_at":-1e999999}}})",
        R"({"rate_limits":{"five_hour":{"used_percentage":123456789012345678901234567890,"resets_at":99999999999999999999999}}})",
        R"({"rate_limits":{"five_hour":{"used_percentage":50,"resets_at":)" + inAnHour() + ".5}}}",
    };
    for (const std::string& input : cases) {
        const auto result = run(input);
        EXPECT_EQ(result.exitStatus, 0) << input.substr(0, 80);
        EXPECT_FALSE(result.output.empty());
        EXPECT_EQ(result.output.back(), '\n');
    }
    // The fractional reset time is still accepted. With only a five-hour limit, the line has no
    // week part and no separator.
    EXPECT_EQ(run(cases[5]).output, "5h 50% left\n");
}

TEST_F(StatusLineCommandTest, ClosedStandardStreamsStillExitZero) {
    ProcessOptions closedOutput;
    closedOutput.closeOutput = true;
    // With standard output closed, the limits file is still written and the exit status stays 0.
    EXPECT_EQ(run(statusJson(), closedOutput).exitStatus, 0);
    EXPECT_TRUE(std::filesystem::exists(limitsFile()));

    ProcessOptions closedInput;
    closedInput.closeInput = true;
    // Closed input reads as no input, so the program-name line is printed.
    const auto result = run("", closedInput);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "Orlavo\n");
}

TEST_F(StatusLineCommandTest, InstalledCommandRunsThroughTheShellFromAnAwkwardPath) {
    // The folder name holds a quote and "$HOME", so statusLineCommand must quote the path for
    // /bin/sh to reach the copy.
    const auto folder = home / "it's a $HOME dir";
    std::filesystem::create_directories(folder);
    const auto copy = folder / "Orlavo";
    std::filesystem::copy_file(ORLAVO_EXECUTABLE, copy);
    // owner_all includes execute, so the shell can run the copy.
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(home / ".claude");

    const ClaudeLink link({home.path(), copy.string(), false});
    ASSERT_TRUE(link.connect());
    ASSERT_EQ(link.state(), ClaudeLink::State::connected);

    ProcessOptions options;
    options.input = statusJson();
    options.environment.push_back("HOME=" + home.path().string());
    // The command runs exactly as installed, through the shell, with HOME set to the test folder.
    const auto result = runProcess({"/bin/sh", "-c", link.statusLineCommand()}, options);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "5h 77% left \u00B7 week 40% left\n");
    EXPECT_TRUE(std::filesystem::exists(limitsFile()));
}
