// Decoding and chapter detection of arbitrary TXT bytes: no crash, no
// undefined behaviour, and the chapters are consecutive pieces of the text.
#include "library/ChapterSplitter.h"
#include "library/TxtDecoder.h"
#include "library/TxtImporter.h"

#include <cstddef>
#include <cstdint>

using namespace lumora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString keywords[] = {QString(), QStringLiteral("第"), QStringLiteral("章"),
                                       QStringLiteral("1"), QStringLiteral("CHAPTER")};
    const QString keyword = size > 0 ? keywords[data[size - 1] % 5] : QString();
    const QString text =
        decodeTxtBytes(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    // An empty text is refused before it is split (its view would not point
    // into the string).
    if (text.isEmpty())
        return 0;
    const ChapterSplit split = splitIntoChapters(text, keyword);
    if (split.chapters.isEmpty())
        __builtin_trap();
    // Chapters are consecutive pieces that cover the whole text; a
    // fixed-size cut at a line break drops that LF, a cut inside a long line
    // drops nothing.
    const bool fixed = split.strategy == CutStrategy::FixedSize;
    const QChar* expected = text.constData();
    for (const BookChapter& ch : split.chapters) {
        if (ch.text.data() != expected &&
            !(fixed && ch.text.data() == expected + 1 && *expected == u'\n'))
            __builtin_trap();
        expected = ch.text.data() + ch.text.size();
        if (fixed && ch.text.size() > 2 * heading::MaxPartSize + 1)
            __builtin_trap();
        const QString name = TxtImporter::safeNamePart(ch.title, 200);
        if (name.isEmpty() || name.contains(u'/') || name.toUtf8().size() > 200)
            __builtin_trap();
    }
    if (expected != text.constData() + text.size())
        __builtin_trap();
    return 0;
}
