// Feeds arbitrary bytes to the settings profile reader: every key the
// settings store reads, a write of every key it writes, and a read back.

#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "settings/PresetKey.h"

#include <cstdint>
#include <cstdlib>

using namespace lumora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    IniFile ini = IniFile::fromBytes(bytes);
    for (const PresetKey& k : presetKeys()) {
        if (const auto v = ini.value(k.section, k.key)) {
            if (v->size() > IniFile::MaxValueLength)
                std::abort();
            (void)leadingInt(*v);
        }
    }
    ini.setValue(u"Color", u"nHorize", QStringLiteral("7"));
    ini.setValue(u"New", u"Key", QStringLiteral("value"));
    const IniFile back = IniFile::fromBytes(ini.toBytes());
    // What was just written must read back.
    if (back.value(u"Color", u"nHorize") != QStringLiteral("7") ||
        back.value(u"New", u"Key") != QStringLiteral("value"))
        std::abort();
    return 0;
}
