// Installs this build into a temporary prefix, as a user or a package would get it,
// and checks what the desktop sees: the files, the menu entry, the manual page and
// the Debian package. The desktop's own tools judge the entry and the page; a test
// whose tool is missing is skipped.
#include "support/FileText.h"
#include "support/Id3v2Fixture.h"
#include "support/Mp3Fixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct TProcessResult {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Runs a program with an argument vector (no shell), its output collected in files so
// that a chatty tool can never fill a pipe and stall the test.
TProcessResult RunProgram(const std::vector<std::string>& argv, const fs::path& scratch,
                          const std::map<std::string, std::string>& env = {})
{
    const fs::path outPath = scratch / "run.out";
    const fs::path errPath = scratch / "run.err";
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || null < 0)
            _exit(126);
        dup2(null, 0);
        dup2(out, 1);
        dup2(err, 2);
        for (const auto& [name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> args;
        for (const auto& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    TProcessResult result;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
        result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.Out = Slurp(outPath);
    result.Err = Slurp(errPath);
    return result;
}

bool HaveTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((fs::path(dir) / name).c_str(), X_OK) == 0)
            return true;
    return false;
}

std::vector<int> IconSizes()
{
    std::vector<int> sizes;
    std::stringstream list(PENDREL_ICON_SIZES);
    std::string size;
    while (list >> size)
        sizes.push_back(std::stoi(size));
    return sizes;
}

// The lines of the [Desktop Entry] group, key (with its locale) to value.
std::map<std::string, std::string> ReadDesktopEntry(const fs::path& path)
{
    std::map<std::string, std::string> keys;
    std::istringstream lines(Slurp(path));
    std::string line;
    bool inEntry = false;
    while (std::getline(lines, line)) {
        if (line.starts_with("["))
            inEntry = line == "[Desktop Entry]";
        else if (inEntry && line.find('=') != std::string::npos)
            keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
    return keys;
}

class Install : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ScratchDir = std::make_unique<TTempDir>();
        Scratch = ScratchDir->Path();
        Prefix = Scratch / "prefix";
        Installed =
            RunProgram({PENDREL_CMAKE_COMMAND, "--install", PENDREL_BUILD_DIR, "--prefix", Prefix.string()}, Scratch);
    }

    static void TearDownTestSuite() { ScratchDir.reset(); }

    void SetUp() override { ASSERT_EQ(Installed.Status, 0) << Installed.Out << Installed.Err; }

    static inline std::unique_ptr<TTempDir> ScratchDir;
    static inline fs::path Scratch;
    static inline fs::path Prefix;
    static inline TProcessResult Installed;
};

TEST_F(Install, InstalledProgramSpeaksTheLanguageOfItsTranslations)
{
    // The translations are found beside the installed program, wherever its prefix.
    EXPECT_TRUE(fs::is_regular_file(Prefix / "share/locale/ru/LC_MESSAGES/pendrel.mo"));
    // The window program runs the command line too, from a folder one level deeper.
    for (const char* program : {"bin/pendrel", "libexec/pendrel/pendrel"}) {
        const auto run = RunProgram({(Prefix / program).string(), "-o", "-", (Scratch / "none.m3u").string()}, Scratch,
                                    {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "ru"}});
        EXPECT_EQ(run.Status, 1) << program;
        EXPECT_EQ(run.Err, "pendrel: Файл \"" + (Scratch / "none.m3u").string() + "\" не найден!\n") << program;
    }
}

TEST_F(Install, InstalledProgramReadsVersionTwoTagsWithItsOwnModule)
{
    EXPECT_TRUE(fs::is_regular_file(Prefix / PENDREL_MODULEDIR / "id3v2.so"));
    WriteFileBytes(Scratch / "v2.mp3",
                   Id3v2Tag(3, {Id3v2Frame(3, "TIT2", TextBody(Id3Latin1, "Two"))}) + std::string(300, '\x55'));
    WritePlaylist(Scratch / "v2.m3u", {"v2.mp3"});
    for (const char* program : {"bin/pendrel", "libexec/pendrel/pendrel"}) {
        const auto run = RunProgram(
            {(Prefix / program).string(), "--tags=v2", "-f", "%2:s", "-o", "-", (Scratch / "v2.m3u").string()}, Scratch,
            {{"LC_ALL", "C.UTF-8"}});
        EXPECT_EQ(run.Status, 0) << program << ": " << run.Err;
        EXPECT_EQ(run.Out, "Two\r\n") << program;
    }
}

TEST_F(Install, PutsEveryFileWhereTheDesktopLooks)
{
    const fs::path program = Prefix / "bin/pendrel";
    ASSERT_TRUE(fs::is_regular_file(program));
    EXPECT_EQ(access(program.c_str(), X_OK), 0);
    // The window program, where the program looks for it.
    const fs::path window = Prefix / "libexec/pendrel/pendrel";
    ASSERT_TRUE(fs::is_regular_file(window));
    EXPECT_EQ(access(window.c_str(), X_OK), 0);
    EXPECT_TRUE(fs::is_regular_file(Prefix / "share/applications/pendrel.desktop"));
    EXPECT_TRUE(fs::is_regular_file(Prefix / "share/man/man1/pendrel.1.gz") ||
                fs::is_regular_file(Prefix / "share/man/man1/pendrel.1"));

    const fs::path hicolor = Prefix / "share/icons/hicolor";
    EXPECT_TRUE(fs::is_regular_file(hicolor / "scalable/apps/pendrel.svg"));
    // An icon of the wrong size in a size folder is drawn blurred or cut by the theme.
    for (int size : IconSizes()) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const QImage icon(QString::fromStdString((hicolor / folder / "apps/pendrel.png").string()));
        ASSERT_FALSE(icon.isNull()) << folder;
        EXPECT_EQ(icon.width(), size) << folder;
        EXPECT_EQ(icon.height(), size) << folder;
        EXPECT_TRUE(icon.hasAlphaChannel()) << folder;
    }
}

TEST_F(Install, DesktopEntryOpensPlaylistsInTheWindow)
{
    const fs::path entry = Prefix / "share/applications/pendrel.desktop";
    const auto keys = ReadDesktopEntry(entry);
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.at("Name"), "Pendrel");
    EXPECT_FALSE(keys.at("Comment").empty());
    EXPECT_FALSE(keys.at("Comment[ru]").empty());
    EXPECT_NE(keys.at("Comment"), keys.at("Comment[ru]"));
    // A playlist chosen in a file manager must reach the window, not a list run.
    EXPECT_EQ(keys.at("Exec"), "pendrel --window %f");
    EXPECT_EQ(keys.at("Terminal"), "false");
    EXPECT_NE((";" + keys.at("MimeType")).find(";audio/x-mpegurl;"), std::string::npos);
    // One main category (AudioVideo, which Audio belongs under), or the menu lists
    // the program twice.
    EXPECT_EQ(keys.at("Categories"), "AudioVideo;Audio;");
    // The menu finds the program and the icon by these names in the installed tree.
    const std::string program = keys.at("Exec").substr(0, keys.at("Exec").find(' '));
    EXPECT_TRUE(fs::is_regular_file(Prefix / "bin" / program)) << program;
    for (int size : IconSizes()) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        EXPECT_TRUE(fs::is_regular_file(Prefix / "share/icons/hicolor" / folder / "apps" / (keys.at("Icon") + ".png")))
            << folder;
    }

    if (!HaveTool("desktop-file-validate"))
        GTEST_SKIP() << "desktop-file-validate is not installed (Debian: desktop-file-utils)";
    const auto checked = RunProgram({"desktop-file-validate", entry.string()}, Scratch);
    EXPECT_EQ(checked.Status, 0) << checked.Out << checked.Err;
    // It exits 0 on errors that "will be fatal in the future"; only hints may stay.
    const std::string report = checked.Out + checked.Err;
    EXPECT_EQ(report.find("error"), std::string::npos) << report;
    EXPECT_EQ(report.find("warning"), std::string::npos) << report;
    EXPECT_EQ(report.find("main category"), std::string::npos) << report;
}

// The first version in the change log, which the package and the metainfo carry.
std::string ChangelogVersion()
{
    const std::string log = Slurp(std::string(PENDREL_SOURCE_DIR) + "/packaging/changelog");
    const auto open = log.find('(');
    const auto close = log.find(')');
    return open == std::string::npos || close == std::string::npos ? "" : log.substr(open + 1, close - open - 1);
}

TEST_F(Install, MetainfoListsTheProgramForSoftwareCentres)
{
    const fs::path metainfo = Prefix / "share/metainfo" / (std::string(PENDREL_APPSTREAM_ID) + ".metainfo.xml");
    const std::string text = Slurp(metainfo);
    ASSERT_FALSE(text.empty()) << metainfo;
    EXPECT_NE(text.find("<id>" PENDREL_APPSTREAM_ID "</id>"), std::string::npos);
    EXPECT_NE(text.find("<launchable type=\"desktop-id\">pendrel.desktop</launchable>"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(Prefix / "share/applications/pendrel.desktop"));
    EXPECT_NE(text.find("<screenshot type=\"default\">"), std::string::npos);
    ASSERT_FALSE(ChangelogVersion().empty());
    EXPECT_NE(text.find("<release version=\"" + ChangelogVersion() + "\""), std::string::npos) << ChangelogVersion();

    if (!HaveTool("appstreamcli"))
        GTEST_SKIP() << "appstreamcli is not installed (Debian: appstream)";
    const auto checked =
        RunProgram({"appstreamcli", "validate", "--no-net", "--pedantic", "--no-color", metainfo.string()}, Scratch);
    EXPECT_EQ(checked.Status, 0) << checked.Out << checked.Err;
}

// Sanitizer, fuzz and debug builds go without the hardening flags: there is
// nothing to check in them, so the check exists only where the flags were given.
#if PENDREL_HARDENED
TEST_F(Install, ProgramIsBuiltHardened)
{
    if (!HaveTool("readelf"))
        GTEST_SKIP() << "readelf is not installed (Debian: binutils)";
    const std::string program = (Prefix / "bin/pendrel").string();
    const auto dynamic = RunProgram({"readelf", "--dynamic", "--wide", program}, Scratch);
    ASSERT_EQ(dynamic.Status, 0) << dynamic.Err;
    EXPECT_NE(dynamic.Out.find("BIND_NOW"), std::string::npos) << dynamic.Out;
    const auto headers = RunProgram({"readelf", "--program-headers", "--wide", program}, Scratch);
    EXPECT_NE(headers.Out.find("GNU_RELRO"), std::string::npos);
    // Fortified calls are the C library's checking twins, such as __memcpy_chk.
    const auto symbols = RunProgram({"readelf", "--dyn-syms", "--wide", program}, Scratch);
    ASSERT_EQ(symbols.Status, 0) << symbols.Err;
    EXPECT_NE(symbols.Out.find("_chk@"), std::string::npos) << symbols.Out;
    EXPECT_NE(symbols.Out.find("__stack_chk_fail"), std::string::npos);
}
#endif

TEST_F(Install, ManualPageRendersWithoutWarnings)
{
    if (!HaveTool("man"))
        GTEST_SKIP() << "man is not installed (Debian: man-db)";
    fs::path page = Prefix / "share/man/man1/pendrel.1.gz";
    if (!fs::exists(page))
        page = Prefix / "share/man/man1/pendrel.1";
    const auto shown = RunProgram({"man", "--warnings", "-l", page.string()}, Scratch,
                                  {{"MANWIDTH", "80"},
                                   {"MAN_KEEP_FORMATTING", ""},
                                   {"PAGER", "cat"},
                                   {"MANPAGER", "cat"},
                                   {"LC_ALL", "C.UTF-8"}});
    ASSERT_EQ(shown.Status, 0) << shown.Err;
    EXPECT_EQ(shown.Err, "");
    for (const char* part : {"NAME", "SYNOPSIS", "OPTIONS", "FORMAT", "EXIT STATUS", "ENVIRONMENT", "FILES",
                             "pendrel.INI", "XDG_CONFIG_HOME", "--window"})
        EXPECT_NE(shown.Out.find(part), std::string::npos) << part;
}

// Packs this build into a fresh folder; returns the package, or an empty path with
// cpack's output in the failure.
fs::path PackDebianPackage(const fs::path& out)
{
    const auto packed = RunProgram({PENDREL_CPACK_COMMAND, "-G", "DEB", "-B", out.string(), "--config",
                                    std::string(PENDREL_BUILD_DIR) + "/CPackConfig.cmake"},
                                   out.parent_path());
    EXPECT_EQ(packed.Status, 0) << packed.Out << packed.Err;
    if (fs::is_directory(out))
        for (const auto& item : fs::directory_iterator(out))
            if (item.path().extension() == ".deb")
                return item.path();
    ADD_FAILURE() << "no package made\n" << packed.Out << packed.Err;
    return {};
}

// The package is packed once for the suite; the reproducibility test packs again.
class Package : public Install {
protected:
    static void SetUpTestSuite()
    {
        Install::SetUpTestSuite();
        if (HaveTool("dpkg-deb"))
            Deb = PackDebianPackage(Scratch / "deb");
    }
    void SetUp() override
    {
        Install::SetUp();
        if (!HaveTool("dpkg-deb"))
            GTEST_SKIP() << "dpkg-deb is not installed (Debian: dpkg-dev)";
        ASSERT_FALSE(Deb.empty());
    }
    static inline fs::path Deb;
};

TEST_F(Package, HasItsFilesAndDependencies)
{
    const auto fields = RunProgram({"dpkg-deb", "--field", Deb.string(), "Package", "Depends", "Recommends"}, Scratch);
    ASSERT_EQ(fields.Status, 0) << fields.Err;
    EXPECT_NE(fields.Out.find("Package: pendrel\n"), std::string::npos) << fields.Out;
    for (const char* dependency :
         {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libtag1v5", "qt6-qpa-plugins", "fonts-dejavu-core"})
        EXPECT_NE(fields.Out.find(dependency), std::string::npos) << dependency << "\n" << fields.Out;
    // Each library once: as dpkg-shlibdeps names it, not again by hand.
    std::istringstream names(fields.Out.substr(fields.Out.find("Depends:")));
    std::string depends;
    std::getline(names, depends);
    for (const char* library : {"libqt6core6", "libqt6gui6", "libqt6widgets6"}) {
        const auto first = depends.find(library);
        EXPECT_EQ(depends.find(library, first + 1), std::string::npos) << library << " twice: " << depends;
    }
    EXPECT_NE(fields.Out.find("Recommends: xdg-utils, qt6-translations-l10n, qt6-wayland\n"), std::string::npos)
        << fields.Out;

    const auto contents = RunProgram({"dpkg-deb", "--contents", Deb.string()}, Scratch);
    ASSERT_EQ(contents.Status, 0) << contents.Err;
    for (const std::string file :
         {"./usr/bin/pendrel", "./usr/libexec/pendrel/pendrel", "./usr/" PENDREL_MODULEDIR "/id3v2.so",
          "./usr/share/applications/pendrel.desktop", "./usr/share/man/man1/pendrel.1",
          "./usr/share/icons/hicolor/48x48/apps/pendrel.png", "./usr/share/icons/hicolor/scalable/apps/pendrel.svg",
          "./usr/share/metainfo/" PENDREL_APPSTREAM_ID ".metainfo.xml", "./usr/share/locale/ru/LC_MESSAGES/pendrel.mo"})
        EXPECT_NE(contents.Out.find(file), std::string::npos) << file;
    // Every file belongs to root, whoever built the package.
    std::istringstream lines(contents.Out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_NE(line.find(" root/root "), std::string::npos) << line;
}

// Packing the same commit again gives the same bytes: no time stamp of the build
// machine gets in, every file carries one time.
TEST_F(Package, TwoBuildsAreByteIdentical)
{
    const fs::path again = PackDebianPackage(Scratch / "deb-again");
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(Slurp(Deb), Slurp(again)) << "the two packages differ";

    const auto contents = RunProgram({"dpkg-deb", "--contents", Deb.string()}, Scratch, {{"TZ", "UTC"}});
    ASSERT_EQ(contents.Status, 0) << contents.Err;
    std::istringstream lines(contents.Out);
    std::set<std::string> times;
    for (std::string line; std::getline(lines, line);) {
        // "-rwxr-xr-x root/root 123 2026-12-20 12:31 ./usr/bin/pendrel"
        std::istringstream fields(line);
        std::string mode, owner, size, day, minute;
        fields >> mode >> owner >> size >> day >> minute;
        times.insert(day + " " + minute);
    }
    EXPECT_EQ(times.size(), 1u) << contents.Out;
}

// What a distribution's checker says of the package, asked to be pedantic: no error
// and no warning (pedantic remarks and information stay allowed).
TEST_F(Package, LintianFindsNothingToWarnAbout)
{
    if (!HaveTool("lintian"))
        GTEST_SKIP() << "lintian is not installed";
    const auto checked = RunProgram({"lintian", "--pedantic", "--tag-display-limit", "0", Deb.string()}, Scratch);
    std::istringstream lines(checked.Out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ")) << line;
    }
    EXPECT_EQ(checked.Status, 0) << checked.Out << checked.Err;
}

} // namespace

namespace {

// The pictures that the windows load. Their form is what Qt's bitmap cursor and the
// two-image glyph of the picker buttons need, so a redrawn picture that breaks it
// is caught here rather than as a garbled cursor.
QImage Picture(const char* relative)
{
    return QImage(QString::fromStdString(std::string(PENDREL_SOURCE_DIR) + "/resources/" + relative));
}

TEST(Pictures, LinkCursorIsAMaskedMonochromeHandAtTheTopLeft)
{
    const QImage hand = Picture("cursors/linkhand.png");
    const QImage mask = Picture("cursors/linkhand_mask.png");
    ASSERT_FALSE(hand.isNull());
    ASSERT_FALSE(mask.isNull());
    EXPECT_EQ(hand.size(), QSize(32, 32));
    EXPECT_EQ(mask.size(), QSize(32, 32));
    EXPECT_EQ(hand.depth(), 1);
    EXPECT_EQ(mask.depth(), 1);
    int shown = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool ink = qGray(hand.pixel(x, y)) < 128;
            const bool visible = qGray(mask.pixel(x, y)) < 128;
            shown += visible;
            // Ink outside the mask is drawn inverted by X11.
            EXPECT_FALSE(ink && !visible) << x << "," << y;
        }
    EXPECT_GT(shown, 100);
    // The finger tip is at the hot spot: the top left corner.
    bool tipNearCorner = false;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            tipNearCorner = tipNearCorner || qGray(mask.pixel(x, y)) < 128;
    EXPECT_TRUE(tipNearCorner);
}

TEST(Pictures, PickerGlyphHoldsTheEnabledAndTheDisabledLook)
{
    const QImage glyph = Picture("glyphs/openfolder.png");
    ASSERT_FALSE(glyph.isNull());
    ASSERT_EQ(glyph.size(), QSize(32, 16));
    ASSERT_TRUE(glyph.hasAlphaChannel());
    const QImage enabled = glyph.copy(0, 0, 16, 16);
    const QImage disabled = glyph.copy(16, 0, 16, 16);
    bool colour = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb on = enabled.pixel(x, y);
            const QRgb off = disabled.pixel(x, y);
            colour = colour || (qAlpha(on) && qRed(on) != qBlue(on));
            if (qAlpha(off)) {
                EXPECT_TRUE(qRed(off) == qGreen(off) && qGreen(off) == qBlue(off)) << x << "," << y;
            }
            // The corner pixel is the one an old-style glyph takes as the transparent colour.
            if (x == 0 && y == 15) {
                EXPECT_EQ(qAlpha(on), 0);
                EXPECT_EQ(qAlpha(off), 0);
            }
        }
    EXPECT_TRUE(colour);
}

} // namespace
