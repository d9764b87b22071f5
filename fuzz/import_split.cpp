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
        DecodeTxtBytes(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    const ChapterSplit split = SplitIntoChapters(text, keyword);
    if (split.chapters.isEmpty())
        __builtin_trap();
    // Fixed-size parts drop the LF of each cut; other chapters are pieces
    // running to the end of the text.
    const bool fixed = split.strategy == CutStrategy::FixedSize;
    QString joined;
    for (const BookChapter& ch : split.chapters) {
        if (fixed && !joined.isEmpty())
            joined += u'\n';
        joined += ch.text;
        const QString name = TxtImporter::SafeNamePart(ch.title, 200);
        if (name.isEmpty() || name.contains(u'/') || name.toUtf8().size() > 200)
            __builtin_trap();
    }
    if (!text.endsWith(joined))
        __builtin_trap();
    if ((fixed || split.strategy == CutStrategy::Keyword || split.strategy == CutStrategy::Roman) &&
        joined.size() != text.size())
        __builtin_trap();
    return 0;
}
