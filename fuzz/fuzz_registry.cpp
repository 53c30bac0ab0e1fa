// The registry hive's value interface, driven as the registry stand-in drives it: keys
// under the current user's root, names the text can carry, values of any type and any
// bytes, put, deleted and put again, with whole keys deleted in between. Every value put
// must read back at once, and every value the hive then holds must read back unchanged,
// with its type, from the text the hive writes; that text must write back to itself.
#include "ini/RegistryHive.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool SameValue(const TRegValue* a, const TRegValue* b)
{
    if (!a || !b)
        return a == b;
    return a->Type == b->Type && a->Data == b->Data;
}

const TRegValue* Lookup(const TRegistryHive& hive, const std::string& path, const std::string& name)
{
    const TRegKey* key = hive.FindKey(path);
    return key ? TRegistryHive::FindValue(*key, name) : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    TRegistryHive hive;
    std::vector<std::pair<std::string, std::string>> touched; // key path, value name
    while (input.remaining_bytes() > 0 && touched.size() < 64) {
        const std::string key = input.ConsumeRandomLengthString(32);
        const std::string name = input.ConsumeRandomLengthString(32);
        if (!TRegistryHive::IsValidName(key) || !TRegistryHive::IsValidName(name))
            continue;
        const std::string path = TRegistryHive::NormalizePath("HKEY_CURRENT_USER\\Software\\" + key);
        touched.emplace_back(path, name);
        switch (input.ConsumeIntegralInRange(0, 7)) {
        case 0:
            if (TRegKey* found = hive.FindKey(path))
                TRegistryHive::DeleteValue(*found, name);
            Check(!Lookup(hive, path, name));
            break;
        case 1:
            hive.DeleteKey(path);
            Check(!hive.FindKey(path));
            break;
        default: {
            // The four types the registry writes most, or any 32-bit type number.
            const int type =
                input.ConsumeBool() ? input.ConsumeIntegralInRange(RegString, RegDword) : input.ConsumeIntegral<int>();
            std::string bytes = type == RegDword && input.ConsumeBool() ? input.ConsumeBytesAsString(4)
                                                                        : input.ConsumeRandomLengthString(64);
            const TRegValue put{name, type, bytes};
            TRegistryHive::SetValue(hive.CreateKey(path), name, type, std::move(bytes));
            Check(SameValue(Lookup(hive, path, name), &put));
            break;
        }
        }
    }

    const std::string text = hive.Text();
    const TRegistryHive reread(text);
    for (const auto& [path, name] : touched) {
        Check(SameValue(Lookup(reread, path, name), Lookup(hive, path, name)));
        Check((reread.FindKey(path) != nullptr) == (hive.FindKey(path) != nullptr));
    }
    Check(reread.Text() == text);
    return 0;
}
