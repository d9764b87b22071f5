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

// Well-formed multi-byte sequences and ill-formed ones (each maximal bad
// subpart counted once, as a decoder replaces it with one U+FFFD) of bytes
// read as UTF-8. ASCII bytes count in neither.
struct Utf8Scan {
    qsizetype valid = 0;
    qsizetype invalid = 0;
    qsizetype longValid = 0; // of `valid`, the three- and four-byte sequences
    // Places of damage: runs of bad subparts with nothing good between them.
    // One wrong byte makes one place, though it may break a character into
    // several bad subparts.
    qsizetype damagedSpots = 0;
};
Utf8Scan scanUtf8(QByteArrayView bytes);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool isValidUtf8(QByteArrayView bytes);

// True when the bytes read as UTF-8 with at most a little damage (a cut-off
// last character, a stray byte, a few wrong bytes): the damaged places are
// few beside the good sequences. GBK text read as UTF-8 has about four bad
// sequences per good one, and its good ones are nearly all two-byte ones
// that GBK forms by chance, so the two never meet. Text files and settings
// files both decide with this.
bool isMostlyUtf8(QByteArrayView bytes);

// Leading-digits conversion of the C library: leading blanks, an optional
// sign, then digits; anything else ends the number, nothing numeric gives 0.
// Values beyond the 32-bit range are clamped.
int leadingInt(QStringView text);

} // namespace lumora
