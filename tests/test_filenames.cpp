/*
 * Checks the routines that split a file name into path, name, folder and extension, and those that
 * change an extension or recognise an absolute path. They work on the text alone, so no file needs
 * to exist.
 */
#include "rtl/FileNames.h"
#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char* name;
    const char* path;
    const char* file;
    const char* dir;
    const char* ext;
};

const SplitCase SplitCases[] = {
    {"E:\\SONGS\\fieldofgold", "E:\\SONGS\\", "fieldofgold", "E:\\SONGS", ""},
    {"/music/a.m3u", "/music/", "a.m3u", "/music", ".m3u"},
    {"/a.m3u", "/", "a.m3u", "/", ".m3u"},
    {"AC:DC.mp3", "", "AC:DC.mp3", "", ".mp3"},
    {"music.old/list", "music.old/", "list", "music.old", ""},
    {"list.", "", "list.", "", "."},
    {"", "", "", "", ""},
    {"dir/", "dir/", "", "dir", ""},
};

} // namespace

// A backslash divides like a slash, but a colon does not. The extension is sought after the last
// divider, so "music.old/list" has none, and the folder loses its final slash except at the root.
TEST(FileNames, SplitAtTheLastSlashOrBackslash)
{
    for (const SplitCase& c : SplitCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtractFilePath(c.name), c.path);
        EXPECT_EQ(ExtractFileName(c.name), c.file);
        EXPECT_EQ(ExtractFileDir(c.name), c.dir);
        EXPECT_EQ(ExtractFileExt(c.name), c.ext);
    }
}

TEST(FileNames, ChangeFileExtReplacesOrCompletes)
{
    EXPECT_EQ(ChangeFileExt("/usr/bin/pendrel", ".INI"), "/usr/bin/pendrel.INI");
    EXPECT_EQ(ChangeFileExt("pendrel.exe", ".BIN"), "pendrel.BIN");
    EXPECT_EQ(ChangeFileExt("a.b/pendrel", ""), "a.b/pendrel");
    EXPECT_TRUE(IsAbsolutePath("/x"));
    EXPECT_FALSE(IsAbsolutePath("x/y"));
}
