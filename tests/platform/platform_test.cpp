/*
 * Tests the platform helpers. GB18030 conversion is checked against iconv, along with UTF-8
 * validity, the mostly-UTF-8 judgement and leading-integer parsing. INI files are read and
 * rewritten key by key across UTF-16, UTF-8 and GBK. Paths are resolved ignoring case, and atomic
 * writes are checked for their modes, links and temporaries. Each test works in its own
 * QTemporaryDir, and the small helpers below use QFile directly, so the expected bytes do not
 * depend on the code under test.
 */
#include "platform/IniFile.h"
#include "platform/PathResolver.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <iconv.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace lumora;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // EXPECT rather than ASSERT because ASSERT may only be used in functions returning void; a
    // failed open yields empty bytes.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(TextCodec, Gb18030KeepsGbkBytesAndCharactersBeyondGbk)
{
    const QString text =
        QStringLiteral("第一回 甄士隐") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("abc");
    const QByteArray bytes = toGb18030(text);
    // GBK characters encode to their GBK bytes: 第 is D7 DA.
    EXPECT_EQ(bytes.left(2), QByteArray("\xB5\xDA"));
    EXPECT_EQ(fromGb18030(bytes), text);
}

TEST(TextCodec, InvalidBytesAndLoneSurrogatesAreReplaced)
{
    EXPECT_EQ(fromGb18030(QByteArray("a\xFF"
                                     "b")),
              QStringLiteral("a\uFFFDb"));
    // A lead byte cut off at the end of the input becomes one U+FFFD rather than vanishing.
    EXPECT_EQ(fromGb18030(QByteArray("a\xB5")), QStringLiteral("a\uFFFD"));
    QString lone;
    lone.append(QChar(0xD800));
    lone.append(u'x');
    EXPECT_EQ(toGb18030(lone), QByteArray("?x"));
}

namespace {

// iconv itself, the way the codec used it before it kept tables: a bad byte
// or lone surrogate becomes one replacement, and the conversion goes on
// after it.
QByteArray iconvEncode(QStringView text)
{
    iconv_t cd = iconv_open("GB18030", "UTF-16LE");
    // GB18030 needs at most four bytes per character, so four per UTF-16 unit plus slack always
    // fits.
    QByteArray out(text.size() * 4 + 4, Qt::Uninitialized);
    auto* in = reinterpret_cast<char*>(const_cast<QChar*>(text.data()));
    size_t inLeft = size_t(text.size()) * 2;
    char* dst = out.data();
    size_t outLeft = size_t(out.size());
    // On each failure one ? replaces the offending unit, and the input advances by one UTF-16
    // unit, two bytes, before iconv resumes.
    while (inLeft > 0 && iconv(cd, &in, &inLeft, &dst, &outLeft) == size_t(-1)) {
        *dst++ = '?';
        --outLeft;
        in += 2;
        inLeft = inLeft >= 2 ? inLeft - 2 : 0;
    }
    iconv_close(cd);
    out.truncate(dst - out.data());
    return out;
}

QString iconvDecode(QByteArrayView bytes)
{
    iconv_t cd = iconv_open("UTF-16LE", "GB18030");
    // Each input byte yields at most one UTF-16 unit, since a four-byte sequence beyond the BMP
    // gives only two units, so the input length plus two always suffices.
    QString out(bytes.size() + 2, Qt::Uninitialized);
    auto* in = const_cast<char*>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    auto* dst = reinterpret_cast<char*>(out.data());
    size_t outLeft = size_t(out.size()) * 2;
    while (inLeft > 0 && iconv(cd, &in, &inLeft, &dst, &outLeft) == size_t(-1)) {
        const char16_t repl = 0xFFFD;
        memcpy(dst, &repl, 2);
        dst += 2;
        outLeft -= 2;
        // Skipping one byte, not a whole sequence, lets the next byte start a fresh sequence, and
        // the codec must do the same to agree.
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    out.truncate((dst - reinterpret_cast<char*>(out.data())) / 2);
    return out;
}

} // namespace

// The tables give what iconv gives, for every character of the BMP, every
// two-byte and BMP four-byte sequence, characters and sequences beyond it,
// and damaged bytes wherever they fall.
TEST(TextCodec, Gb18030TablesAgreeWithIconv)
{
    QString bmp;
    // Every BMP code point from 1 up, with surrogates left out since they cannot stand alone.
    for (char32_t u = 1; u < 0x10000; ++u)
        if (u < 0xD800 || u > 0xDFFF)
            bmp.append(QChar(char16_t(u)));
    QString beyond;
    // Stepping by 997 samples about 1050 supplementary characters instead of all of them.
    for (char32_t cp = 0x10000; cp <= 0x10FFFF; cp += 997)
        beyond += QString::fromUcs4(&cp, 1);
    // A trail surrogate before a lead, a lead followed by an ordinary letter, and a lead at the
    // very end; each is expected to become ?.
    QString lone = QStringLiteral("a") + QChar(0xDC00) + QChar(0xD800) + u'b' + QChar(0xD800);
    for (const QString& text : {bmp, beyond, lone, beyond + lone + bmp.left(500)}) {
        const QByteArray bytes = toGb18030(text);
        ASSERT_EQ(bytes, iconvEncode(text));
        ASSERT_EQ(fromGb18030(bytes), iconvDecode(bytes));
    }

    QByteArray sequences;
    // Every pair with a high lead byte, each followed by a space that gives both decoders the same
    // point to resume from when a pair fails.
    for (int lead = 0x80; lead <= 0xFF; ++lead)
        for (int trail = 0x00; trail <= 0xFF; ++trail)
            sequences.append(char(lead)).append(char(trail)).append(' ');
    // Four-byte sequences are a lead 0x81 to 0xFE, a digit 0x30 to 0x39, another byte 0x81 to 0xFE
    // and a digit. The loops reach one past each digit range to cover the edges. Leads 0x81 to
    // 0x84, which hold the BMP mappings, are walked densely and the rest sparsely to keep the
    // input small.
    for (int b1 = 0x81; b1 <= 0xFE; b1 += (b1 < 0x85 ? 1 : 7))
        for (int b2 = 0x2F; b2 <= 0x3A; ++b2)
            for (int b3 = 0x80; b3 <= 0xFF; b3 += (b1 < 0x85 ? 1 : 5))
                for (int b4 = 0x2F; b4 <= 0x3A; ++b4)
                    sequences.append(char(b1)).append(char(b2)).append(char(b3)).append(char(b4));
    EXPECT_EQ(fromGb18030(sequences), iconvDecode(sequences));

    // Random bytes, most of them in the ranges sequences are made of, and
    // every way of cutting a sequence off at the end.
    uint32_t seed = 12345;
    QByteArray noise;
    for (int i = 0; i < 400000; ++i) {
        seed = seed * 1103515245 + 12345;
        const uint32_t r = seed >> 8;
        // A quarter of the bytes are digits 0x30 to 0x39 and a quarter are lead bytes 0x81 to
        // 0xFE, so four-byte sequences form often; for r = 9, r % 4 is 1 and the byte is 0x81 + 2
        // = 0x83.
        noise.append(char(r % 4 == 0 ? 0x30 + r / 4 % 10 : r % 4 == 1 ? 0x81 + r / 4 % 126 : r));
    }
    EXPECT_EQ(fromGb18030(noise), iconvDecode(noise));
    // Tails cut after one, two and three bytes of a four-byte sequence, and after a lone two-byte
    // lead.
    for (const char* tail : {"\x81", "\x81\x30", "\x81\x30\x81", "\x95\x32\x82", "\xB5"}) {
        const QByteArray cut = QByteArray("x") + tail;
        EXPECT_EQ(fromGb18030(cut), iconvDecode(cut)) << tail;
    }
}

TEST(TextCodec, Utf8ValidityAndLeadingInt)
{
    EXPECT_TRUE(isValidUtf8(QByteArray("plain \xE4\xB8\xAD")));
    EXPECT_FALSE(isValidUtf8(QByteArray("\xB5\xDA")));
    EXPECT_FALSE(isValidUtf8(QByteArray("\xC0\x80")));     // overlong
    EXPECT_FALSE(isValidUtf8(QByteArray("\xED\xA0\x80"))); // surrogate
    EXPECT_FALSE(isValidUtf8(QByteArray("\xE4\xB8")));     // truncated

    // Mostly UTF-8: a few bad sequences beside many good ones.
    const QByteArray good = QStringLiteral("中文小说").repeated(5).toUtf8();
    // A truncated sequence at the end is outweighed by twenty good Chinese characters.
    EXPECT_TRUE(isMostlyUtf8(good + "\xE4\xB8"));
    EXPECT_TRUE(isMostlyUtf8("ascii \xFF only"));
    EXPECT_FALSE(isMostlyUtf8(toGb18030(QStringLiteral("中文小说").repeated(5))));
    EXPECT_FALSE(isMostlyUtf8(QByteArray("\xFF\xFE") + good.left(3)));

    struct Case {
        const char* text;
        int value;
    } cases[] = {{"42", 42},
                 {"  -7x", -7},
                 {"+3", 3},
                 {"abc", 0},
                 {"", 0},
                 {"12 34", 12},
                 {"99999999999", INT_MAX},
                 {"-99999999999", INT_MIN}};
    // Leading spaces and a sign are accepted and parsing stops at the first non-digit. No digits
    // give 0, and out-of-range values clamp to INT_MAX or INT_MIN.
    for (const Case& c : cases)
        EXPECT_EQ(leadingInt(QString::fromUtf8(c.text)), c.value) << c.text;
}

// Long files, where the scan may stop early and switches its way of reading
// as clean and damaged stretches alternate: the same answers wherever the
// damage lies.
TEST(TextCodec, LongTextsAreJudgedWhereverTheirDamageLies)
{
    const QString line = QStringLiteral("第一回 甄士隐梦幻识通灵，贾雨村风尘怀闺秀。\n");
    const QByteArray utf8 = line.repeated(10000).toUtf8(); // 0.6 MB
    const QByteArray gbk = toGb18030(line.repeated(10000));
    struct Case {
        const char* what;
        QByteArray bytes;
        bool utf8;
    } cases[] = {
        {"gbk", gbk, false},
        {"utf-8, a stray byte at the end", utf8 + "\xB5", true},
        {"utf-8, a gbk line inside", utf8 + toGb18030(line) + utf8, true},
        {"gbk, then much more utf-8", gbk + utf8.repeated(3), true},
        {"gbk, then as much utf-8", gbk + utf8, true},
        {"gbk, then a little utf-8", gbk + utf8.left(100000), false},
        {"gbk, a utf-8 line inside", gbk + line.toUtf8() + gbk, false},
        {"utf-8, then gbk", utf8 + gbk, true},
        {"utf-8, then four times as much gbk", utf8 + gbk.repeated(4), false},
    };
    // The cases with gbk then utf-8 show that the verdict follows the proportion of each. Three
    // times or as much UTF-8 wins, while 100000 bytes of it lose, as does UTF-8 followed by four
    // times as much GBK.
    for (const Case& c : cases)
        EXPECT_EQ(isMostlyUtf8(c.bytes), c.utf8) << c.what;

    // Counts do not depend on where the stretches fall: ASCII before them
    // adds nothing.
    const QByteArray mixed = utf8.left(7001) + gbk.left(5000) + "\xE4\xB8" + utf8.left(9000) +
                             "\xF0\x9F\x98\x80\xED\xA0\x80" + gbk.left(3001) + utf8.left(4000);
    // The mixed input holds a truncated sequence, a valid four-byte one and an encoded surrogate
    // among the clean and GBK stretches.
    const Utf8Scan plain = scanUtf8(mixed);
    EXPECT_GT(plain.invalid, 0);
    EXPECT_GT(plain.longValid, 0);
    // Padding with one to four ASCII bytes shifts every stretch off its alignment, and a scan that
    // reads in aligned blocks must still count the same.
    for (int pad = 1; pad <= 4; ++pad) {
        const Utf8Scan shifted = scanUtf8(QByteArray(pad, 'a') + mixed);
        EXPECT_EQ(shifted.valid, plain.valid) << pad;
        EXPECT_EQ(shifted.invalid, plain.invalid) << pad;
        EXPECT_EQ(shifted.longValid, plain.longValid) << pad;
        EXPECT_EQ(shifted.damagedSpots, plain.damagedSpots) << pad;
    }
}

TEST(IniFile, LooksUpIgnoringCaseAndCutsLongValues)
{
    IniFile ini = IniFile::fromBytes("[Page]\r\nnPageWidth = 800 \r\nempty=\r\n[other]\r\nlong=" +
                                     QByteArray(300, 'x') + "\r\n");
    // Section and key match regardless of case, and the value loses its trailing space.
    EXPECT_EQ(ini.value(u"page", u"NPAGEWIDTH"), QStringLiteral("800"));
    // A key with nothing after = gives an empty string, unlike a missing key, which gives no
    // value.
    EXPECT_EQ(ini.value(u"Page", u"empty"), QString());
    EXPECT_FALSE(ini.value(u"Page", u"missing").has_value());
    EXPECT_FALSE(ini.value(u"Nope", u"nPageWidth").has_value());
    // A 300-character value is cut to 255 characters.
    EXPECT_EQ(ini.value(u"Other", u"long")->size(), 255);
}

TEST(IniFile, WritingOneKeyKeepsEverythingElse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preSet.ini"));
    const QByteArray original = "; comment\r\n[Size]\r\nTextSize=22\r\n\r\n[Mine]\r\nX=1\r\n";
    writeAll(path, original);

    // Rewriting an existing key keeps the file's own spelling of section and key. A new key goes
    // at the end of its section, before the blank line, and a new section goes last after a blank
    // line, all with CR LF.
    ASSERT_TRUE(writeProfileString(path, u"size", u"textsize", QStringLiteral("30")));
    ASSERT_TRUE(writeProfileString(path, u"Size", u"Extra", QStringLiteral("5")));
    ASSERT_TRUE(writeProfileString(path, u"New", u"Key", QStringLiteral("v")));
    EXPECT_EQ(readAll(path), QByteArray("; comment\r\n[Size]\r\nTextSize=30\r\nExtra=5\r\n\r\n"
                                        "[Mine]\r\nX=1\r\n\r\n[New]\r\nKey=v\r\n"));
}

TEST(IniFile, ReadsUtf16Utf8AndGbkAndWritesBackInTheSameEncoding)
{
    const QString text = QStringLiteral("[Background]\nBackground=背景山水\n");
    // UTF-16 little endian with its mark; the GBK and UTF-8 copies have none.
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const QByteArray gbk = toGb18030(text);
    const QByteArray utf8 = text.toUtf8();

    for (const QByteArray& bytes : {utf16, gbk, utf8}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.ini"));
        writeAll(path, bytes);
        EXPECT_EQ(readProfileString(path, u"background", u"background", {}),
                  QStringLiteral("背景山水"));
        ASSERT_TRUE(writeProfileString(path, u"Background", u"Index", QStringLiteral("2")));
        IniFile back = IniFile::load(path);
        EXPECT_EQ(back.value(u"Background", u"Background"), QStringLiteral("背景山水"));
        // The first two bytes show that the rewrite kept each file's encoding, including the
        // UTF-16 mark.
        EXPECT_EQ(readAll(path).left(2), bytes.left(2));
    }
}

TEST(IniFile, OneInvalidByteDoesNotTurnUtf8IntoGbk)
{
    // The shipped settings with one damaged byte, inserted or in place of
    // any byte of a character: the folder names must still read as they are
    // written, and the bad byte as U+FFFD.
    QFile shipped(QStringLiteral(LUMORA_SOURCE_DIR "/res/control/preSet.ini"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray original = shipped.readAll();
    std::vector<QByteArray> damaged;
    QByteArray inserted = original;
    inserted.insert(inserted.indexOf("Index="), "\xFF");
    damaged.push_back(inserted);
    const qsizetype font = original.indexOf("FontName=") + 9; // "默认", six bytes
    for (qsizetype i = font; i < font + 6; ++i) {
        for (const char bad : {'\xFF', '\x80', '\xC0', '\xE4', 'A'}) {
            QByteArray bytes = original;
            bytes[i] = bad;
            // Some replacements leave valid UTF-8, such as one continuation byte put in for
            // another, and are not damage at all.
            if (!isValidUtf8(bytes))
                damaged.push_back(bytes);
        }
    }
    for (const QByteArray& bytes : damaged) {
        SCOPED_TRACE(bytes.mid(font - 9, 15).toHex(' ').toStdString());
        const IniFile ini = IniFile::fromBytes(bytes);
        EXPECT_EQ(ini.encoding(), IniFile::Encoding::Utf8);
        EXPECT_EQ(ini.value(u"Background", u"Background"), QStringLiteral("素雅"));
        EXPECT_EQ(ini.value(u"Background", u"verticalDir"), QStringLiteral("卷轴"));
        EXPECT_EQ(ini.value(u"Background", u"lineDir"), QStringLiteral("墨线"));
        // Only in-place damage touches the font name; the inserted byte sits elsewhere, so that
        // longer variant is skipped here.
        if (bytes.size() == original.size()) {
            EXPECT_TRUE(ini.value(u"FontName", u"FontName")->contains(QChar(0xFFFD)));
        }
    }
    // GBK settings are still GBK, however few their Chinese characters, even
    // when some of them happen to read as UTF-8.
    for (const QString& text :
         {QString::fromUtf8(original), QStringLiteral("[FontName]\r\nFontName=宋体\r\n"),
          QStringLiteral("[Background]\r\nBackground=雅\r\n"),
          QStringLiteral("[Img]\r\nImg=D:\\图片\\默认.jpg\r\n")})
        EXPECT_EQ(IniFile::fromBytes(toGb18030(text)).encoding(), IniFile::Encoding::Gb18030)
            << text.toStdString();
}

TEST(IniFile, MissingFolderFailsAndLeavesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("control/preSet.ini"));
    // The folder control/ does not exist, and the write must create neither it nor the file.
    EXPECT_FALSE(writeProfileString(path, u"A", u"B", QStringLiteral("c")));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(IniFile::load(path).exists());
}

TEST(PathResolver, ResolvesLowerCaseLabelsToActualNames)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Books/Alice"));
    writeAll(dir.filePath(QStringLiteral("Books/Alice/0001_Chapter I.xml")), "x");
    // Each label is matched against the entries actually present, regardless of case, and the real
    // spelling is returned.
    EXPECT_EQ(resolveCaseInsensitive(dir.path(), {QStringLiteral("books"), QStringLiteral("alice"),
                                                  QStringLiteral("0001_chapter i.xml")}),
              dir.path() + QStringLiteral("/Books/Alice/0001_Chapter I.xml"));
    // Unknown labels stay as they are.
    EXPECT_EQ(resolveCaseInsensitive(dir.path(), {QStringLiteral("books"), QStringLiteral("new")}),
              dir.path() + QStringLiteral("/Books/new"));
}

TEST(SafeFile, WritesNewAndReplacedFilesWholeAndLeavesNoTemporaries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("页.xml"));
    ASSERT_TRUE(writeFileAtomically(path, "first"));
    ASSERT_TRUE(writeFileAtomically(path, "second"));
    EXPECT_EQ(readAll(path), QByteArray("second"));
    // Hidden is included because temporaries start with a dot, and only the target may remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("页.xml")});
    EXPECT_FALSE(writeFileAtomically(dir.filePath(QStringLiteral("missing/a.xml")), "x"));
}

// An empty file is a file; only one that cannot be read whole is none.
TEST(SafeFile, ReadsWholeFilesAndTellsAnEmptyFileFromNone)
{
    QTemporaryDir dir;
    const QByteArray bytes("a\0b\xff", 4);
    const QString full = dir.filePath(QStringLiteral("页.bin"));
    const QString empty = dir.filePath(QStringLiteral("empty"));
    ASSERT_TRUE(writeFileAtomically(full, bytes));
    ASSERT_TRUE(writeFileAtomically(empty, ""));
    EXPECT_EQ(readWholeFile(full), std::optional<QByteArray>(bytes));
    EXPECT_EQ(readWholeFile(empty), std::optional<QByteArray>(QByteArray()));
    EXPECT_EQ(readWholeFile(dir.filePath(QStringLiteral("missing"))), std::nullopt);
    EXPECT_EQ(readWholeFile(dir.path()), std::nullopt); // a folder
}

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 07777;
}

// Sets the umask for one scope.
struct ScopedUmask {
    // umask() returns the previous mask, which is kept here and put back on destruction so later
    // cases start from the process's own.
    explicit ScopedUmask(mode_t mask) : old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old); }
    mode_t old;
};

} // namespace

TEST(SafeFile, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirMode)
{
    struct Case {
        mode_t umask;
        std::optional<mode_t> oldMode; // none: the file is new
        mode_t expected;
    } cases[] = {
        {022, std::nullopt, 0644}, {077, std::nullopt, 0600}, {002, std::nullopt, 0664},
        {022, 0600, 0600},         {077, 0664, 0664},         {022, 0755, 0755},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("preSet.ini"));
        if (c.oldMode) {
            writeAll(path, "old");
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), *c.oldMode), 0);
        }
        // A new file gets 0666 less the umask, 022 giving 0644 and 077 giving 0600, while a
        // replaced file keeps its old mode whatever the umask.
        ScopedUmask mask(c.umask);
        ASSERT_TRUE(writeFileAtomically(path, "new"));
        EXPECT_EQ(modeOf(path), c.expected)
            << "umask " << std::oct << c.umask << " old " << c.oldMode.value_or(0);
    }
}

TEST(SafeFile, ReplacesTheFileALinkNamesAndRefusesReadOnlyFiles)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.ini"));
    const QString link = dir.filePath(QStringLiteral("link.ini"));
    writeAll(real, "old");
    ASSERT_TRUE(QFile::link(real, link));
    // The write goes through the link to its target, and the link itself stays a link.
    ASSERT_TRUE(writeFileAtomically(link, "new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(real), QByteArray("new"));

    if (::geteuid() != 0) { // root writes anything
        const QString locked = dir.filePath(QStringLiteral("locked.xml"));
        writeAll(locked, "keep");
        ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0444), 0);
        QString reason;
        EXPECT_FALSE(writeFileAtomically(locked, "lost", &reason));
        EXPECT_EQ(reason, QStringLiteral("没有写入权限"));
        EXPECT_EQ(readAll(locked), QByteArray("keep"));
    }
    // A folder in the way is not replaced.
    QDir(dir.path()).mkdir(QStringLiteral("folder.xml"));
    EXPECT_FALSE(writeFileAtomically(dir.filePath(QStringLiteral("folder.xml")), "x"));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("folder.xml"))).isDir());
}

TEST(SafeFile, StreamedWritesCommitOnlyWhenAskedAndTemporariesAreRecognised)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("0001_第一章.xml"));
    writeAll(path, "old");
    {
        // open() and write() go to a hidden temporary beside the target, which stays as it was
        // until a commit.
        AtomicFileWriter out(path);
        ASSERT_TRUE(out.open());
        ASSERT_TRUE(out.write("half"));
        const QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        ASSERT_EQ(names.size(), 2);
        for (const QString& name : names)
            EXPECT_EQ(isAtomicWriteTemporary(name), name != QStringLiteral("0001_第一章.xml"))
                << name.toStdString();
    } // never committed
    // Leaving scope without a commit discards the temporary and keeps the old content.
    EXPECT_EQ(readAll(path), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // Only the writer's own prefix and suffix: look-alikes are a reader's files.
    for (const char* name :
         {".a.xml.AbC123", ".a.xml.tmp-AbC123", ".lumora-write.a.xml.tmp-AbC12",
          ".lumora-write.a.xml.tmp-AbC12!", ".lumora-write..tmp-AbC123", "a.tmp-AbC123",
          ".tmp-AbC123", "0001.xml", ".草稿.tmp-v2beta", "lumora-write.a.xml.tmp-AbC123"})
        EXPECT_FALSE(isAtomicWriteTemporary(QString::fromUtf8(name))) << name;
    // The recognised form is the prefix .lumora-write., the target's name, .tmp- and six letters
    // or digits; each look-alike above misses one of these.
    EXPECT_TRUE(isAtomicWriteTemporary(QStringLiteral(".lumora-write.0001_第一章.xml.tmp-AbC123")));

    // A name as long as a name may be still gets a temporary name that fits.
    const QString longest = dir.filePath(QString(85, u'章') + QStringLiteral(".xml"));  // 259 bytes
    const QString longName = dir.filePath(QString(83, u'章') + QStringLiteral(".xml")); // 253 bytes
    EXPECT_FALSE(writeFileAtomically(longest, "too long for the file system"));
    // With the prefix and suffix added, a temporary name would pass 255 bytes, yet the write
    // succeeds, so the writer keeps its temporary name within the limit.
    ASSERT_TRUE(writeFileAtomically(longName, "long"));
    EXPECT_EQ(readAll(longName), QByteArray("long"));
}
