#pragma once

#include <QByteArray>
#include <QString>

namespace lumora {

enum class TxtEncoding { Utf16Le, Utf16Be, Utf8Bom, Utf8, Gb18030 };

// Which encoding a TXT file's bytes are read in: a byte-order mark decides
// (FF FE, FE FF, EF BB BF); unmarked bytes that are valid UTF-8 are UTF-8;
// everything else is GB18030, the superset of GBK.
TxtEncoding DetectTxtEncoding(QByteArrayView bytes);

// Decodes a TXT file's bytes without the byte-order mark. The text ends at
// its first NUL. Lone surrogates of UTF-16 input and invalid sequences become
// U+FFFD, so the text holds only well-formed characters; U+000B (the end-of-
// line mark of pages) becomes a space.
QString DecodeTxtBytes(QByteArrayView bytes, TxtEncoding* used = nullptr);

// The book name of a TXT path: the file name without its folder and without
// a final ".txt" or ".TXT".
QString BookNameFromPath(const QString& path);

} // namespace lumora
