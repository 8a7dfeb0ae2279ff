// The "settings.ini" reader on arbitrary bytes: it must end, name only known
// keys, and give values the loader can convert without overflow.
#include "SettingsReader.h"

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    const std::vector<SettingEntry> entries = SettingsReader::read(in);
    for (const SettingEntry& e : entries) {
        if (e.key < 0 || e.key >= SET_KEY_COUNT)
            __builtin_trap();
        if (!e.valid)
            continue;
        switch (settingKeyInfo(e.key).kind) {
        case KIND_INT:
            (void)e.intValue();
            break;
        case KIND_FLOAT:
            (void)e.floatValue();
            break;
        case KIND_COLOUR:
            for (int i = 0; i < 3; ++i) {
                const int c = e.colourPart(i);
                if (c < 0 || c > 255)
                    __builtin_trap();
            }
            break;
        case KIND_STRING:
            break;
        }
    }
    std::istringstream again(text);
    (void)SettingsReader::preRead(again);
    return 0;
}
