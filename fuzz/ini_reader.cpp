// Feeds arbitrary bytes to the settings profile reader: every key the
// settings store reads, a write of every key it writes, and a read back.

#include "platform/IniFile.h"
#include "platform/TextCodec.h"

#include <cstdint>
#include <cstdlib>

using namespace lumora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    IniFile ini = IniFile::fromBytes(bytes);
    static const char16_t* const keys[][2] = {
        {u"Version", u"Version"},
        {u"Background", u"Background"},
        {u"Background", u"verticalDir"},
        {u"Background", u"lineDir"},
        {u"Background", u"Index"},
        {u"Background", u"Count"},
        {u"Img", u"Img"},
        {u"Color", u"nHorize"},
        {u"Page", u"nPageWidth"},
        {u"Size", u"TextSize"},
        {u"Distance", u"Row"},
        {u"FontName", u"FontName"},
        {u"Update", u"Server"},
    };
    for (const auto& k : keys) {
        if (const auto v = ini.value(k[0], k[1])) {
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
