/*
 * Drops every line made only of white space and joins the lines left with single line feeds.
 */
#include "library/BlankLines.h"

#include <algorithm>

namespace lumora {

QString foldBlankLines(QStringView text)
{
    QString out;
    out.reserve(text.size());
    qsizetype start = 0;
    // `<=` also visits the text after the last line feed. For "a\n\n  \nb" the lines are "a", "",
    // "  " and "b", giving "a\nb".
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        const QStringView line = text.sliced(start, end - start);
        const bool blank =
            std::all_of(line.begin(), line.end(), [](QChar c) { return c.isSpace(); });
        if (!blank) {
            if (!out.isEmpty())
                out += u'\n';
            out += line;
        }
        start = end + 1;
    }
    // Also covers an empty text.
    return out.isEmpty() ? text.toString() : out;
}

} // namespace lumora
