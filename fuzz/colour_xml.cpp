// Feeds arbitrary bytes to the Color.xml reader, then checks that what it
// read survives a save and a second read unchanged.

#include "settings/ColourSchemes.h"

#include <cstdint>
#include <cstdlib>

using namespace lumora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ColourSchemes state;
    parseColourXml(bytes, state);
    ColourSchemes back;
    back.bg = ~state.bg; // so that a lost attribute shows
    parseColourXml(colourXmlBytes(state), back);
    if (back.bg != state.bg || back.text != state.text || back.alternate != state.alternate ||
        back.schemes.size() != state.schemes.size())
        std::abort();
    for (size_t i = 0; i < state.schemes.size(); ++i) {
        if (back.schemes[i].Name != state.schemes[i].Name ||
            back.schemes[i].Bg != state.schemes[i].Bg ||
            back.schemes[i].Text != state.schemes[i].Text)
            std::abort();
    }
    return 0;
}
