/*
 * Checks a registry that is stored as a text file, the hive, in a settings folder, looking both at
 * what the calls return and at the text they leave behind. Tests either write through TRegistry or
 * TRegIniFile and then inspect the file or reopen it, or place hand-written hive text first and
 * read it through a registry. Keys are opened before values are used, since value calls work on
 * the open key. The failure tests compare exact messages, and the full-disk one also compares the
 * hive before and after.
 */
#include "ini/Registry.h"
#include "ini/RegistryHive.h"
#include "rtl/Exceptions.h"
#include "support/ErrorMessages.h"
#include "support/FileText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so every test has a configuration home of its
// own.
class RegistryTest : public ::testing::Test {
protected:
    std::string Hive() const { return Slurp(TRegistry::HiveFileName()); }
    void PutHive(const std::string& text) const { Put(TRegistry::HiveFileName(), text); }

    TScopedConfigHome FConfigHome;
    // Initialised from FConfigHome, so it must stay declared after it: members are initialised in
    // order of declaration.
    fs::path FFolder{FConfigHome.Path()};
};

// The action's error message when its files may not grow past the given size, as
// on a nearly full disk.
std::string ErrorOnFullDisk(rlim_t bytes, const std::function<void()>& action)
{
    return ErrorInChild({.MaxFileSize = bytes}, action);
}

} // namespace

TEST_F(RegistryTest, FileHasTheExportLayout)
{
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("Software\\pendrel\\TMainForm", true));
        registry.WriteString("InputFile.Text", "'C:\\music\\\"best\".m3u'");
        registry.WriteInteger("Count", 42);
        registry.WriteString("", "unnamed");
    }
    // Each key along the path gets a header of its own, even without values. Quotes and
    // backslashes are escaped by a backslash, 42 is written as eight hex digits, and the value
    // with the empty name appears as @.
    EXPECT_EQ(Hive(), "[HKEY_CURRENT_USER\\Software]\n"
                      "\n"
                      "[HKEY_CURRENT_USER\\Software\\pendrel]\n"
                      "\n"
                      "[HKEY_CURRENT_USER\\Software\\pendrel\\TMainForm]\n"
                      "\"InputFile.Text\"=\"'C:\\\\music\\\\\\\"best\\\".m3u'\"\n"
                      "\"Count\"=dword:0000002a\n"
                      "@=\"unnamed\"\n");
}

TEST_F(RegistryTest, StringsKeepEveryByte)
{
    std::vector<std::string> values;
    // Byte 0 is left out here and covered by the string of explicit length below, which a plain
    // literal would cut at "nul". With the three extra strings there are 258 values.
    for (int byte = 1; byte < 256; ++byte)
        values.push_back("a" + std::string(1, static_cast<char>(byte)) + "\\\"z");
    values.push_back(std::string("nul\0inside", 10));
    values.push_back("\r\n");
    values.push_back("ends in a backslash\\");
    {
        TRegistry registry;
        registry.BeginUpdate();
        ASSERT_TRUE(registry.OpenKey("Software\\bytes", true));
        for (std::size_t i = 0; i < values.size(); ++i)
            registry.WriteString("\"name\\" + std::to_string(i), values[i]);
        registry.EndUpdate();
    }
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly("Software\\bytes"));
    // An equal count shows that no names were merged or lost; as an assertion it stops the test
    // before the values are compared one by one.
    ASSERT_EQ(registry.GetValueNames().size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(registry.ReadString("\"name\\" + std::to_string(i)), values[i]);
    }
}

TEST_F(RegistryTest, OtherTypesAreNoStrings)
{
    // The text starts with a UTF-8 byte order mark, ends its lines in CR LF and carries the data
    // of "Data" over to a second line with a trailing backslash. None of this may disturb the
    // values, and the key is then opened in different letter case.
    PutHive("\xEF\xBB\xBF[HKEY_CURRENT_USER\\Software\\pendrel\\TMainForm]\r\n"
            "\"Count\"=dword:0000002a\r\n"
            "\"Data\"=hex:01,02,\\\r\n"
            "  ff\r\n"
            "\"List\"=hex(7):61,00,62,00\r\n"
            "\"Path\"=hex(2):25,48,25\r\n"
            "\"Text\"=\"x\"\r\n");
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly("software\\PENDREL\\tmainform"));
    EXPECT_EQ(registry.GetValueNames(), (std::vector<std::string>{"Count", "Data", "List", "Path", "Text"}));
    EXPECT_EQ(registry.ReadInteger("Count"), 42);
    EXPECT_EQ(registry.GetDataType("Data"), TRegDataType::rdBinary);
    // The bytes 25, 48, 25 are the characters %, H and %. This type is readable as a string, and
    // the text between the percent signs is not expanded.
    EXPECT_EQ(registry.ReadString("Path"), "%H%");
    for (const char* name : {"Count", "Data", "List"})
        EXPECT_EQ(ErrorOf([&] {
                      registry.ReadString(name);
                  }),
                  "Invalid data type for '" + std::string(name) + "'");
    EXPECT_EQ(ErrorOf([&] {
                  registry.ReadInteger("Text");
              }),
              "Invalid data type for 'Text'");
    // A missing value reads as an empty string, whereas one of the wrong type is an error.
    EXPECT_EQ(registry.ReadString("missing"), "");
}

TEST(RegistryHiveText, TypeNumbersOfEightHexDigitsPrintBack)
{
    // Both type numbers have the top bit of 32 set, so a signed type would turn them negative. The
    // round trip needs no file, hence no fixture.
    const std::string text = "[HKEY_CURRENT_USER\\A]\n\"Big\"=hex(ffffffff):01\n\"Top\"=hex(80000000):02\n";
    EXPECT_EQ(TRegistryHive(text).Text(), text);
}

TEST_F(RegistryTest, HandEditedHivesReadSanely)
{
    // Values ahead of the first key belong to none, and malformed numbers and garbage are skipped.
    // "X" replaces the data of "x" but keeps its place and spelling. "[-" opens no key, so "z" is
    // dropped with it. In the last header blank parts vanish and " a " is trimmed, which leads
    // back to key A and adds "w" there.
    PutHive("Some signature line\n"
            "\"before\"=\"any key\"\n"
            "[HKEY_CURRENT_USER\\A]\n"
            "\"x\"=\"1\"\n"
            "\"y\"=\"unterminated\n"
            "\"bad\"=dword:xyz\n"
            "\"odd\"=hex:1,2g\n"
            "garbage \xff\x01\n"
            "\"X\"=\"2\"\n"
            "\"gone\"=-\n"
            "[-HKEY_CURRENT_USER\\Deleted]\n"
            "\"z\"=\"not here\"\n"
            "[HKEY_CURRENT_USER\\\\ \\ a \\]\n"
            "\"w\" = \"3\"\n");
    TRegistry registry;
    EXPECT_FALSE(registry.KeyExists("Deleted"));
    ASSERT_TRUE(registry.OpenKeyReadOnly("A"));
    EXPECT_EQ(registry.GetValueNames(), (std::vector<std::string>{"x", "y", "w"}));
    EXPECT_EQ(registry.ReadString("x"), "2");
    EXPECT_EQ(registry.ReadString("y"), "unterminated");
    EXPECT_EQ(registry.ReadString("w"), "3");
}

TEST_F(RegistryTest, KeysAndSubkeys)
{
    TRegistry registry;
    EXPECT_FALSE(registry.OpenKey("Software\\pendrel", false));
    ASSERT_TRUE(registry.OpenKey("Software\\pendrel", true));
    EXPECT_EQ(registry.CurrentPath(), "Software\\pendrel");
    // The path is relative to the open key and both levels are made at once. The open key stays as
    // it was, so the OpenKey of "TMainForm" below still starts from pendrel.
    registry.CreateKey("TMainForm\\Deep");
    registry.CreateKey("TAbout");
    ASSERT_TRUE(registry.OpenKey("TMainForm", false));
    registry.WriteString("v", "1");
    EXPECT_EQ(registry.CurrentPath(), "Software\\pendrel\\TMainForm");
    // The leading backslash starts from the root; without it the path would be looked up below
    // TMainForm.
    ASSERT_TRUE(registry.OpenKey("\\Software\\pendrel", false));
    // Names come in order of creation, not sorted.
    EXPECT_EQ(registry.GetKeyNames(), (std::vector<std::string>{"TMainForm", "TAbout"}));

    // Letter case does not matter, and the subkey Deep goes along with its parent. A second
    // deletion finds nothing and returns false.
    EXPECT_TRUE(registry.DeleteKey("tmainform"));
    EXPECT_FALSE(registry.KeyExists("TMainForm\\Deep"));
    EXPECT_FALSE(registry.DeleteKey("TMainForm"));
    EXPECT_FALSE(registry.DeleteKey("")) << "the open key itself is not deleted by an empty name";

    // The first registry is still alive, so its changes must be visible to others without waiting
    // for its destruction.
    TRegistry reread;
    EXPECT_TRUE(reread.KeyExists("Software\\pendrel\\TAbout"));
    EXPECT_FALSE(reread.KeyExists("Software\\pendrel\\TMainForm"));
}

TEST_F(RegistryTest, IniViewOfAKey)
{
    {
        // A section is a subkey of the key given here, and its entries are that subkey's values.
        TRegIniFile ini("Software\\pendrel");
        ini.WriteString("TMainForm", "A.Text", "'a'");
        ini.WriteString("TMainForm", "B.Checked", "False");
        ini.WriteString("TAbout", "C", "c");
        EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"TMainForm", "TAbout"}));
        ini.EraseSection("TAbout");
    }
    TRegIniFile ini("Software\\pendrel");
    EXPECT_EQ(ini.ReadSection("TMainForm"), (std::vector<std::string>{"A.Text", "B.Checked"}));
    EXPECT_EQ(ini.ReadString("TMainForm", "A.Text", "none"), "'a'");
    EXPECT_EQ(ini.ReadString("TMainForm", "missing", "none"), "none");
    // An erased section reads as an empty list, not as an error.
    EXPECT_TRUE(ini.ReadSection("TAbout").empty());
}

TEST_F(RegistryTest, FailuresCarryTheRegistrysMessages)
{
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("Software", true));
    // Line breaks are refused in key and value names, though string data may contain them.
    EXPECT_EQ(ErrorOf([&] {
                  registry.CreateKey("a\nb");
              }),
              "Failed to create key a\nb");
    EXPECT_EQ(ErrorOf([&] {
                  registry.WriteString("a\rb", "v");
              }),
              "Failed to set data for 'a\rb'");

    // The hive cannot be created where the settings folder cannot be.
    std::ofstream(FFolder / "plain") << "x";
    // "plain" is a file, so no folder can be made below it.
    setenv("XDG_CONFIG_HOME", (FFolder / "plain" / "config").c_str(), 1);
    EXPECT_EQ(ErrorOf([] {
                  // The constructor already creates the key, so it fails before anything is
                  // written.
                  TRegIniFile("Software\\pendrel");
              }),
              "Failed to create key Software\\pendrel");
}

TEST_F(RegistryTest, AFullDiskLeavesTheHiveWhole)
{
    {
        TRegIniFile ini("Software\\pendrel");
        ini.WriteString("TMainForm", "A", "old");
    }
    const std::string before = Hive();
    // Four times the 1024 bytes allowed below, while the hive with "old" fits easily.
    const std::string big(4096, 'x');
    EXPECT_EQ(ErrorOnFullDisk(1024,
                              [&] {
                                  TRegIniFile("Software\\pendrel").WriteString("TMainForm", "B", big);
                              }),
              "Failed to set data for 'B'");
    EXPECT_EQ(ErrorOnFullDisk(1024,
                              [&] {
                                  TRegIniFile ini("Software\\pendrel");
                                  ini.BeginUpdate();
                                  // Within the group the section is erased before the write that
                                  // cannot fit. The failure must bring the erased section back
                                  // too, and it is reported for the key, not for 'B' as with the
                                  // single write.
                                  ini.EraseSection("TMainForm");
                                  ini.WriteString("TMainForm", "B", big);
                                  ini.EndUpdate();
                              }),
              "Failed to create key TMainForm");
    EXPECT_EQ(Hive(), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(FFolder), fs::directory_iterator()), 1)
        << "no temporary file is left";
}
