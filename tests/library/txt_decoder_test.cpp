#include "library/TxtDecoder.h"

#include <gtest/gtest.h>

using namespace lumora;

namespace {

TEST(TxtDecoder, MarksAndFallbacks)
{
    const struct {
        QByteArray bytes;
        TxtEncoding encoding;
        QString text;
    } cases[] = {
        {QByteArray("\xFF\xFE\x2D\x4E\x41\x00", 6), TxtEncoding::Utf16Le, QStringLiteral("中A")},
        {QByteArray("\xFE\xFF\x4E\x2D\x00\x41", 6), TxtEncoding::Utf16Be, QStringLiteral("中A")},
        {QByteArray("\xEF\xBB\xBF\xE4\xB8\xAD"), TxtEncoding::Utf8Bom, QStringLiteral("中")},
        {QByteArray("\xE4\xB8\xAD\r\nA"), TxtEncoding::Utf8, QStringLiteral("中\r\nA")},
        {QByteArray("\xD6\xD0\xCE\xC4"), TxtEncoding::Gb18030, QStringLiteral("中文")},
        // A byte GBK lacks but GB18030 has (a four-byte sequence, U+00B8).
        {QByteArray("\x81\x30\x86\x30"), TxtEncoding::Gb18030, QStringLiteral("\u00B8")},
        {QByteArray("\xFF\xFE", 2), TxtEncoding::Utf16Le, QString()},
        {QByteArray(), TxtEncoding::Utf8, QString()},
    };
    for (const auto& c : cases) {
        TxtEncoding used{};
        EXPECT_EQ(DecodeTxtBytes(c.bytes, &used), c.text) << c.bytes.toHex().constData();
        EXPECT_EQ(used, c.encoding) << c.bytes.toHex().constData();
    }
}

TEST(TxtDecoder, DamageGivesDefinedText)
{
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {QByteArray("ab\0cd", 5), QStringLiteral("ab")}, // ends at the first NUL
        {QByteArray("\xFF\xFE\x41\x00\x00\x00\x42\x00", 8), QStringLiteral("A")}, // NUL unit
        {QByteArray("\xFF\xFE\x41\x00\x42", 5), QStringLiteral("A")},             // odd last byte
        {QByteArray("\xFF\xFE\x00\xD8\x41\x00", 6),
         QStringLiteral("\uFFFDA")},                                   // lone high surrogate
        {QByteArray("\xFF\xFE\x00\xDC", 4), QStringLiteral("\uFFFD")}, // lone low surrogate
        {QByteArray("\xFF\xFE\x3D\xD8\x00\xDE", 6),
         QString::fromUcs4(U"\U0001F600")}, // a real pair stays
        {QByteArray("a\x0B"
                    "b"),
         QStringLiteral("a b")},                                  // the page's end-of-line mark
        {QByteArray("\xC4\xE3\xFF"), QStringLiteral("你\uFFFD")}, // invalid GBK byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeTxtBytes(c.bytes), c.text) << c.bytes.toHex().constData();
}

} // namespace
