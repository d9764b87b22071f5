#pragma once

#include <QByteArray>
#include <QString>

namespace lumora {

// The system code page of the page files and list files is GBK; we read and
// write GB18030, which is byte-identical for every GBK character and can hold
// every other character too.
QByteArray toGb18030(QStringView text);
// Invalid byte sequences become U+FFFD, one per bad byte.
QString fromGb18030(QByteArrayView bytes);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool isValidUtf8(QByteArrayView bytes);

// Leading-digits conversion of the C library: leading blanks, an optional
// sign, then digits; anything else ends the number, nothing numeric gives 0.
// Values beyond the 32-bit range are clamped.
int leadingInt(QStringView text);

} // namespace lumora
