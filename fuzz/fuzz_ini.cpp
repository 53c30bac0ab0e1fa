// The readers of hand-editable settings files: any bytes must parse without a crash,
// an unchanged INI text must print back byte for byte, a rewritten section must read
// back and leave the other sections as they were, and a registry hive must print
// back to a text that reads as the same hive.

#include "ini/IniText.h"
#include "ini/RegistryHive.h"
#include "rtl/AsciiText.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = LowerAscii(c);
    return text;
}

void FuzzIniText(std::string_view data)
{
    TIniText ini(data);
    Check(ini.Text() == data);
    const auto sections = ini.ReadSections();
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> before;
    for (const std::string& section : sections) {
        before[Lower(section)] = ini.ReadSectionValues(section);
        (void)ini.ReadSection(section);
    }
    // A name that holds a lone CR reads from a file but cannot be written as a header.
    std::string target = sections.empty() ? std::string("New") : sections.front();
    if (target.find_first_of("\r\n") != std::string::npos)
        target = "New";
    ini.EraseSection(target);
    Check(ini.ReadSectionValues(target).empty());
    Check(ini.WriteString(target, "A.x", "1"));
    Check(ini.WriteString(target, "b.Y", "'two'"));
    Check(ini.WriteString(target, "a.X", "3"));

    const TIniText reread(ini.Text());
    const auto values = reread.ReadSectionValues(target);
    Check(values.size() == 2 && values[0].second == "3" && values[1].second == "two");
    for (const std::string& section : sections)
        if (Lower(section) != Lower(target))
            Check(reread.ReadSectionValues(section) == before[Lower(section)]);
}

void FuzzHive(std::string_view data)
{
    const TRegistryHive hive(data);
    const std::string text = hive.Text();
    Check(TRegistryHive(text).Text() == text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    FuzzIniText(data);
    FuzzHive(data);
    return 0;
}
