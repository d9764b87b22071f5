#pragma once

#include <QByteArray>
#include <QString>

namespace lumora {

enum class TxtEncoding { Utf16Le, Utf16Be, Utf8Bom, Utf8, Gb18030 };

// What a TXT file's bytes hold, found in one look at all of them.
struct TxtFormat {
    TxtEncoding encoding = TxtEncoding::Utf8;
    qsizetype markLength = 0; // byte-order mark, not part of the text
    bool binary = false;      // mostly control characters: no text file
    bool hasText = false;     // something besides the mark and NULs
};

// Which encoding a TXT file's bytes are read in: a UTF-16 byte-order mark
// decides (FF FE, FE FF); UTF-16 without a mark shows itself by its line
// breaks and spaces, whose other byte is zero; bytes that are UTF-8 but for
// a little damage are UTF-8, with or without the mark EF BB BF; everything
// else is GB18030, the superset of GBK (the UTF-8 mark dropped).
TxtFormat detectTxtFormat(QByteArrayView bytes);
inline TxtEncoding detectTxtEncoding(QByteArrayView bytes)
{
    return detectTxtFormat(bytes).encoding;
}

// Decodes a TXT file's bytes without the byte-order mark. NULs are dropped
// (they end nothing: the rest of the text stays). Lone surrogates of UTF-16
// input and invalid sequences become U+FFFD, so the text holds only
// well-formed characters; U+000B (the end-of-line mark of pages) becomes a
// space, and a CR that ends a line without a LF becomes a LF.
QString decodeTxtBytes(QByteArrayView bytes, TxtEncoding* used = nullptr);
QString decodeTxtBytes(QByteArrayView bytes, const TxtFormat& format);

// The format of a TXT file's bytes and their text, empty for a file that is
// binary or holds no text. A large file is decoded on a second thread while
// its format is judged, in the encoding its mark or first bytes point to;
// where the whole file says otherwise, that text is dropped first and the
// file decoded again, so it is never held as text twice.
struct DecodedTxt {
    TxtFormat format;
    QString text;
};
DecodedTxt decodeTxtFile(QByteArrayView bytes);

// The book name of a TXT path: the file name without its folder and without
// a final ".txt" in any case.
QString bookNameFromPath(const QString& path);

// The title a novel gives itself in 《》 on its first lines ("《红楼梦》",
// "书名：《红楼梦》", "《红楼梦》 作者：曹雪芹"); empty when it gives none.
// A line that only mentions a book in passing is no title line.
QString bookTitleInText(QStringView text);

} // namespace lumora
