// `cmake --install` of this build into a prefix of the test's own, with a blank, quotes and a dollar
// sign in its name, and the installed copy run from there.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>
#include <QXmlStreamReader>
#include <nlohmann/json.hpp>

#include "core/Time.h"
#include "support/Process.h"
#include "support/TemporaryFolder.h"
#include "support/WindowedRun.h"

namespace orlavo::test {
namespace {

namespace fs = std::filesystem;

// Install directories relative to the prefix, fixed at build time. Both the expected file list and
// the paths built below join them under prefix_.
const std::string kBinDir = ORLAVO_INSTALL_BINDIR;
const std::string kLibDir = ORLAVO_INSTALL_LIBDIR;
const std::string kDataDir = ORLAVO_INSTALL_DATADIR;

// Status-line input with both windows resetting an hour from now, so the reset stays in the future
// whenever the test runs. Used 23 and 60 percent give the 77% and 40% left that kStatusLine
// expects.
std::string statusJson() {
    const auto inAnHour = static_cast<long long>(epochSeconds(std::chrono::system_clock::now()) + 3600);
    return R"({"rate_limits":{"five_hour":{"used_percentage":23,"resets_at":)" + std::to_string(inAnHour) +
           R"(},"seven_day":{"used_percentage":60,"resets_at":)" + std::to_string(inAnHour) + "}}}";
}
// The exact output expected, including the middle dot and the trailing newline.
const char* const kStatusLine = "5h 77% left \u00B7 week 40% left\n";

// Every regular file under `root`, as paths relative to it.
std::set<std::string> filesUnder(const fs::path& root) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Only entries that are not directories are kept, with links followed, so an empty folder
        // adds nothing to the set.
        if (!entry.is_directory()) {
            files.insert(fs::relative(entry.path(), root).string());
        }
    }
    return files;
}

// The desktop entry's keys of its [Desktop Entry] group, values as written.
std::map<std::string, std::string> desktopEntry(const fs::path& file) {
    std::map<std::string, std::string> keys;
    std::istringstream lines(readFile(file));
    std::string line;
    bool inGroup = false;
    while (std::getline(lines, line)) {
        if (line.starts_with('[')) {
            // Each group header switches collection on or off, so only keys between [Desktop
            // Entry] and the next header are kept. A repeated key keeps its last value, and a line
            // without '=' is ignored.
            inGroup = line == "[Desktop Entry]";
        } else if (const auto equals = line.find('='); inGroup && equals != std::string::npos) {
            keys[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return keys;
}

// The program an Exec value starts: the value's string escapes undone, then its first argument,
// unquoted as a launcher does.
std::string execProgram(const std::string& exec) {
    std::string value;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        // Undoes the string-level escaping, where a doubled backslash becomes one and any other
        // character passes through unchanged. For example, a written \\" becomes \" here, and the
        // quoted-argument pass below turns that into ".
        if (exec[i] == '\\' && i + 1 < exec.size() && exec[i + 1] == '\\') {
            ++i;
        }
        value += exec[i];
    }
    std::string program;
    if (!value.starts_with('"')) {
        // An unquoted program ends at the first blank. If there is no blank, find gives npos and
        // the whole value is returned.
        return value.substr(0, value.find(' '));
    }
    // Inside the quotes a backslash takes the next character literally. The loop stops at the
    // first unescaped quote, or at the end if the quote is never closed.
    for (std::size_t i = 1; i < value.size() && value[i] != '"'; ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            ++i;
        }
        program += value[i];
    }
    return program;
}

class Install : public ::testing::Test {
  protected:
    // Installs once for the whole suite. The prefix contains a blank, an apostrophe, double quotes
    // and a literal $HOME, so any unquoted use of the path in a shell or desktop entry breaks. A
    // failure is recorded rather than asserted, so that every test reports it.
    static void SetUpTestSuite() {
        folder_ = std::make_unique<TemporaryFolder>();
        prefix_ = *folder_ / "it's a \"$HOME\" install";
        const ProcessResult result = runProcess({ORLAVO_CMAKE, "--install", ORLAVO_BUILD_DIR, "--component",
                                                 "Orlavo", "--prefix", prefix_.string()});
        installed_ = result.exitStatus == 0;
        installOutput_ = result.output;
    }
    // Deletes the prefix and everything installed into it after the last test.
    static void TearDownTestSuite() { folder_.reset(); }

    // Makes each test fail with cmake's output when the install failed, instead of testing a
    // missing prefix.
    void SetUp() override { ASSERT_TRUE(installed_) << installOutput_; }

    static fs::path program() { return prefix_ / kBinDir / "Orlavo"; }
    static fs::path entry() { return prefix_ / kDataDir / "applications" / "orlavo.desktop"; }
    static fs::path icon(const std::string& size, const std::string& extension) {
        return prefix_ / kDataDir / "icons" / "hicolor" / size / "apps" / ("orlavo." + extension);
    }

    static std::unique_ptr<TemporaryFolder> folder_;
    static fs::path prefix_;
    static bool installed_;
    static std::string installOutput_;
};

std::unique_ptr<TemporaryFolder> Install::folder_;
fs::path Install::prefix_;
bool Install::installed_ = false;
std::string Install::installOutput_;

// What a user gets: no tests, no build tools, no entry that starts it at every login.
TEST_F(Install, PutsTheProgramItsLibraryItsEntryAndItsIconAndNothingElse) {
    // The set must match exactly, so any extra installed file, such as a test binary or an
    // autostart entry, fails the test.
    const std::set<std::string> expected = {
        kBinDir + "/Orlavo",
        kLibDir + "/orlavo/libOrlavoWindow.so",
        kDataDir + "/applications/orlavo.desktop",
        kDataDir + "/icons/hicolor/scalable/apps/orlavo.svg",
        kDataDir + "/icons/hicolor/48x48/apps/orlavo.png",
        kDataDir + "/icons/hicolor/256x256/apps/orlavo.png",
    };
    EXPECT_EQ(filesUnder(prefix_), expected);
    // The installed program must be executable by users other than its owner.
    EXPECT_NE(fs::status(program()).permissions() & fs::perms::others_exec, fs::perms::none);
}

TEST_F(Install, TheInstalledStatusLineRuns) {
    TemporaryFolder home;
    ProcessOptions options;
    // HOME points to a fresh folder, so the program writes its limits file there, where the last
    // check looks for it.
    options.input = statusJson();
    options.environment.push_back("HOME=" + home.path().string());
    const ProcessResult result = runProcess({program().string(), "--statusline"}, options);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, kStatusLine);
    EXPECT_TRUE(fs::exists(home / ".local/share/Orlavo/claude-limits.json"));
}

// The installed program finds its own library from where it lies, not the build's.
TEST_F(Install, TheInstalledProgramLoadsItsLibraryFromThePrefix) {
    TemporaryFolder home;
    WindowedRun run(home, {program().string(), "--demo"});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.painted()) << "no panel painted:\n" << run.output();
    // The process's maps file lists the paths of its mapped files. The library path is made
    // canonical so that it matches the resolved path shown there, and no mapped path may come from
    // the build folder.
    const std::string maps = readFile("/proc/" + std::to_string(run.pid()) + "/maps");
    const fs::path library = fs::canonical(prefix_ / kLibDir / "orlavo" / "libOrlavoWindow.so");
    EXPECT_NE(maps.find(library.string()), std::string::npos) << maps;
    EXPECT_EQ(maps.find(ORLAVO_BUILD_DIR), std::string::npos) << maps;
    ::kill(run.pid(), SIGTERM);
    EXPECT_TRUE(run.end());
}

// "--connect-claude" from the installed copy makes Claude Code run that copy, which then works
// through the shell from its awkward path.
TEST_F(Install, ConnectingFromTheInstalledProgramNamesIt) {
    TemporaryFolder home;
    fs::create_directories(home / ".claude");
    const fs::path settings = home / ".claude" / "settings.json";
    WindowedRun run(home, {program().string(), "--connect-claude"});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitUntil([&] { return readFile(settings).find("statusLine") != std::string::npos; }))
        << "settings.json was not written:\n"
        << run.output();
    const nlohmann::json written = nlohmann::json::parse(readFile(settings), nullptr, false);
    ASSERT_TRUE(written.contains("statusLine")) << readFile(settings);
    const std::string command = written["statusLine"].value("command", "");
    std::string quoted;
    // Builds the expected command with POSIX single-quote quoting: each apostrophe becomes '\'',
    // so it's becomes it'\''s inside the outer quotes.
    for (const char c : program().string()) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    EXPECT_EQ(command, "'" + quoted + "' --statusline");
    ::kill(run.pid(), SIGTERM);
    EXPECT_TRUE(run.end());

    ProcessOptions options;
    options.input = statusJson();
    options.environment.push_back("HOME=" + home.path().string());
    // Runs the stored command through /bin/sh, so a real shell has to parse the quoting around the
    // awkward prefix.
    const ProcessResult result = runProcess({"/bin/sh", "-c", command}, options);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, kStatusLine);
}

TEST_F(Install, TheDesktopEntryIsValidAndStartsTheInstalledProgram) {
    const char* const validator = "/usr/bin/desktop-file-validate";
    if (!fs::exists(validator)) {
        // When CI is set, a missing validator fails the test instead of skipping it.
        if (std::getenv("CI") != nullptr) {
            FAIL() << "desktop-file-validate is not installed (desktop-file-utils)";
        }
        GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils)";
    }
    const ProcessResult validated = runProcess({validator, entry().string()});
    EXPECT_EQ(validated.exitStatus, 0) << validated.output;
    // Any validator output fails the test, warnings included.
    EXPECT_EQ(validated.output, "") << "warnings count too";

    const auto keys = desktopEntry(entry());
    EXPECT_EQ(keys.at("Type"), "Application");
    EXPECT_EQ(keys.at("Name"), "Orlavo");
    EXPECT_EQ(keys.at("Icon"), "orlavo");
    EXPECT_FALSE(keys.at("Categories").empty());
    // Compares the Exec value, once unescaped and unquoted, with the installed program's full
    // path.
    EXPECT_EQ(execProgram(keys.at("Exec")), program().string()) << keys.at("Exec");
}

// The icon theme's files: the two sizes as PNGs with the mark's rounded corners left clear, and
// the scalable one as well-formed SVG whose paints all resolve.
TEST_F(Install, TheIconIsTheLeafMarkAtEachSize) {
    for (const int pixels : {48, 256}) {
        SCOPED_TRACE(pixels);
        const std::string size = std::to_string(pixels) + "x" + std::to_string(pixels);
        const QImage image(QString::fromStdString(icon(size, "png").string()), "PNG");
        ASSERT_EQ(image.size(), QSize(pixels, pixels));
        // The corner pixel must be fully transparent and the centre pixel fully opaque.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "a rounded corner";
        EXPECT_EQ(qAlpha(image.pixel(pixels / 2, pixels / 2)), 255);
    }

    QXmlStreamReader svg(QByteArray::fromStdString(readFile(icon("scalable", "svg"))));
    std::set<QString> defined;
    std::set<QString> used;
    int paths = 0;
    while (!svg.atEnd()) {
        if (svg.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const QXmlStreamAttributes attributes = svg.attributes();
        if (svg.name() == QLatin1String("svg")) {
            EXPECT_EQ(attributes.value("viewBox"), QLatin1String("0 0 64 64"));
        } else if (svg.name() == QLatin1String("linearGradient")) {
            defined.insert(attributes.value("id").toString());
        } else if (svg.name() == QLatin1String("path")) {
            ++paths;
            EXPECT_FALSE(attributes.value("d").isEmpty());
            for (const char* paint : {"fill", "stroke"}) {
                const QString value = attributes.value(QLatin1String(paint)).toString();
                if (value.startsWith("url(#")) {
                    // Strips "url(#" and the closing ")": for "url(#leaf)", which has size 10,
                    // mid(5, 4) gives "leaf".
                    used.insert(value.mid(5, value.size() - 6));
                }
            }
        }
    }
    EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();
    EXPECT_GT(paths, 0);
    EXPECT_FALSE(used.empty()) << "the leaf's gradient";
    // Every gradient a path refers to must be defined. std::includes works here because both sets
    // are sorted.
    EXPECT_TRUE(std::includes(defined.begin(), defined.end(), used.begin(), used.end()));
}

} // namespace
} // namespace orlavo::test
