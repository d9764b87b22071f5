#include "library/TxtDecoder.h"
#include "platform/TextCodec.h"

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
        // The UTF-8 mark over GBK text: the bytes decide, the mark goes.
        {QByteArray("\xEF\xBB\xBF\xD6\xD0\xCE\xC4\r\n"), TxtEncoding::Gb18030,
         QStringLiteral("中文\r\n")},
        {QByteArray("\xEF\xBB\xBF\xE4\xB8\xAD\xE6\x96\x87\xFF"), TxtEncoding::Utf8Bom,
         QStringLiteral("中文\uFFFD")},
        {QByteArray("\xE4\xB8\xAD\r\nA"), TxtEncoding::Utf8, QStringLiteral("中\r\nA")},
        {QByteArray("\xD6\xD0\xCE\xC4"), TxtEncoding::Gb18030, QStringLiteral("中文")},
        // A byte GBK lacks but GB18030 has (a four-byte sequence, U+00B8).
        {QByteArray("\x81\x30\x86\x30"), TxtEncoding::Gb18030, QStringLiteral("\u00B8")},
        {QByteArray("\xFF\xFE", 2), TxtEncoding::Utf16Le, QString()},
        {QByteArray(), TxtEncoding::Utf8, QString()},
    };
    for (const auto& c : cases) {
        TxtEncoding used{};
        EXPECT_EQ(decodeTxtBytes(c.bytes, &used), c.text) << c.bytes.toHex().constData();
        EXPECT_EQ(used, c.encoding) << c.bytes.toHex().constData();
    }
}

TEST(TxtDecoder, EveryKindOfLineEndEndsALine)
{
    // The page drops CRs, so a CR that ends a line alone must become a LF.
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"a\rb\r", QStringLiteral("a\nb\n")},
        {"a\r\rb", QStringLiteral("a\n\nb")},
        {"a\r\nb", QStringLiteral("a\r\nb")},
        {"a\r\r\nb", QStringLiteral("a\r\r\nb")}, // CR LF converted once more: one line end
        {"a\nb", QStringLiteral("a\nb")},
        {QByteArray("\xD6\xD0\rA\r"), QStringLiteral("中\nA\n")},
        {QByteArray("\xFF\xFE\x41\x00\x0D\x00\x42\x00", 8), QStringLiteral("A\nB")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeTxtBytes(c.bytes), c.text) << c.bytes.toHex().constData();
}

TEST(TxtDecoder, DamageGivesDefinedText)
{
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {QByteArray("ab\0cd", 5), QStringLiteral("abcd")}, // a NUL ends nothing
        {QByteArray("\xFF\xFE\x41\x00\x00\x00\x42\x00", 8), QStringLiteral("AB")}, // NUL unit
        {QByteArray("\xFF\xFE\x41\x00\x42", 5), QStringLiteral("A")},              // odd last byte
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
        EXPECT_EQ(decodeTxtBytes(c.bytes), c.text) << c.bytes.toHex().constData();
}

// Utf-16 with every other byte zero, in either order, without a mark.
QByteArray utf16(const QString& text, bool bigEndian)
{
    QByteArray out;
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    }
    return out;
}

TEST(TxtDecoder, ChoosesByWhatMostOfTheTextIs)
{
    const QString novel =
        QStringLiteral("第一章 开端\r\n一天，他走进了一家小店。\r\n").repeated(40);
    const QByteArray utf8 = novel.toUtf8();
    const struct {
        const char* what;
        QByteArray bytes;
        TxtEncoding encoding;
        QString text;
    } cases[] = {
        {"utf-8 with its last character cut off", utf8 + QByteArray("\xE4\xB8"), TxtEncoding::Utf8,
         novel + QString(2, QChar(0xFFFD))},
        {"utf-8 with a stray byte", QByteArray("\xFF") + utf8, TxtEncoding::Utf8,
         QChar(0xFFFD) + novel},
        {"utf-8 with a NUL", utf8.left(30) + QByteArray(1, '\0') + utf8.mid(30), TxtEncoding::Utf8,
         novel},
        {"utf-16le without a mark", utf16(novel, false), TxtEncoding::Utf16Le, novel},
        {"utf-16be without a mark", utf16(novel, true), TxtEncoding::Utf16Be, novel},
        {"english utf-16le without a mark", utf16(QStringLiteral("It was a dark night."), false),
         TxtEncoding::Utf16Le, QStringLiteral("It was a dark night.")},
        {"gbk", QByteArray("\xB5\xDA\xD2\xBB\xD5\xC2\r\n").repeated(40), TxtEncoding::Gb18030,
         QStringLiteral("第一章\r\n").repeated(40)},
        {"gbk with one character that reads as utf-8",
         QByteArray("\xC3\xA9\xB5\xDA\xD2\xBB\xD5\xC2"), TxtEncoding::Gb18030,
         QStringLiteral("茅第一章")},
        // Text in a byte encoding with NULs after its line breaks is no UTF-16.
        {"ascii with a NUL after each line", QByteArray("a line\n\0", 8).repeated(20),
         TxtEncoding::Utf8, QStringLiteral("a line\n").repeated(20)},
    };
    for (const auto& c : cases) {
        TxtEncoding used{};
        EXPECT_EQ(decodeTxtBytes(c.bytes, &used), c.text) << c.what;
        EXPECT_EQ(used, c.encoding) << c.what;
        EXPECT_FALSE(detectTxtFormat(c.bytes).binary) << c.what;
    }
}

// Large files are decoded while their format is judged, in the encoding
// their start points to: where the whole file says otherwise, the text is
// what that says, as for a small file.
TEST(TxtDecoder, LargeFilesDecodeAsTheWholeFileSays)
{
    const QString line = QStringLiteral("第一章 开端\r\n一天，他走进了一家小店。\r\n");
    const QString novel = line.repeated(40000); // over a megabyte in any encoding
    const QByteArray gbk = toGb18030(novel);
    const QByteArray ascii = QByteArray("Chapter one: it was a dark night.\r\n").repeated(3000);
    QByteArray binary(2 * 1024 * 1024, '\x01');
    const struct {
        const char* what;
        QByteArray bytes;
        TxtEncoding encoding;
        QString text;
        bool binary;
    } cases[] = {
        {"gbk", gbk, TxtEncoding::Gb18030, novel, false},
        {"utf-8", novel.toUtf8(), TxtEncoding::Utf8, novel, false},
        {"ascii, then gbk", ascii + gbk, TxtEncoding::Gb18030, QString::fromLatin1(ascii) + novel,
         false},
        {"a utf-8 mark before gbk", QByteArray("\xEF\xBB\xBF") + gbk, TxtEncoding::Gb18030, novel,
         false},
        {"utf-16le without a mark", utf16(novel, false), TxtEncoding::Utf16Le, novel, false},
        {"control characters", binary, TxtEncoding::Utf8, QString(), true},
    };
    for (const auto& c : cases) {
        const DecodedTxt decoded = decodeTxtFile(c.bytes);
        EXPECT_EQ(decoded.format.encoding, c.encoding) << c.what;
        EXPECT_EQ(decoded.format.binary, c.binary) << c.what;
        EXPECT_TRUE(decoded.text == c.text) << c.what;
    }
}

TEST(TxtDecoder, BinaryAndEmptyAreToldApart)
{
    QByteArray random(4096, '\0');
    quint32 x = 12345;
    for (char& b : random) {
        x = x * 1103515245 + 12345;
        b = char(x >> 24);
    }
    QByteArray elfLike = QByteArray("\x7F"
                                    "ELF\x02\x01\x01",
                                    7);
    for (int i = 0; i < 200; ++i)
        elfLike += QByteArray("\x01\x00\x00\x00\x10\x02\x40\x00", 8);
    const struct {
        const char* what;
        QByteArray bytes;
        bool binary;
        bool hasText;
    } cases[] = {
        {"random bytes", random, true, true},
        {"an executable", elfLike, true, true},
        {"zeros", QByteArray(100000, '\0'), false, false},
        {"a mark and zeros", QByteArray("\xFF\xFE") + QByteArray(64, '\0'), false, false},
        {"text padded with zeros", QByteArray("text\r\n") + QByteArray(5000, '\0'), false, true},
        {"text with form feeds and tabs", QByteArray("\f\ta\tb\r\n").repeated(50), false, true},
    };
    for (const auto& c : cases) {
        const TxtFormat f = detectTxtFormat(c.bytes);
        EXPECT_EQ(f.binary, c.binary) << c.what;
        EXPECT_EQ(f.hasText, c.hasText) << c.what;
    }
    // Every byte value, counted the same wherever it stands: three in 43
    // bytes make a file binary exactly when the byte is a control character.
    for (int b = 1; b < 256; ++b) {
        const bool control = b < 0x20 && (b < 0x09 || b > 0x0D);
        const QByteArray three(3, char(b));
        const QByteArray text(40, 'a');
        EXPECT_EQ(detectTxtFormat(three + text).binary, control) << b;
        EXPECT_EQ(detectTxtFormat(text + three).binary, control) << b;
    }
}

} // namespace
