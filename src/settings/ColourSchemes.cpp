/*
 * Reads and writes the page colours, the alternating flag and the saved colour schemes as an XML
 * document stored as UTF-16LE text. loadColourSchemes reads the whole file and parses it with
 * parseColourXml into a copy of the state, which replaces the state only when parsing succeeds; a
 * damaged file is renamed aside and reported through ColourLoadResult, from which
 * damagedColourFileMessage builds the notice. saveColourSchemes writes the bytes of
 * colourXmlBytes, which parseColourXml reads back.
 */
#include "settings/ColourSchemes.h"

#include "platform/SafeFile.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <pugixml.hpp>
#include <sstream>

namespace lumora {

namespace {

// Given to a stored scheme whose Name attribute is missing or empty, so every loaded scheme has a
// name.
const QString UnnamedScheme = QStringLiteral("未命名");

// Perceived brightness, 0..255000.
int luminance(int bgr)
{
    // Red is the low byte, so the weights are 299 for red, 587 for green and 114 for blue; they
    // sum to 1000, so white 0xFFFFFF gives 255000 and black gives 0.
    return (bgr & 0xFF) * 299 + ((bgr >> 8) & 0xFF) * 587 + ((bgr >> 16) & 0xFF) * 114;
}

// The integer value of an attribute; 0 when missing or empty.
int intAttribute(const pugi::xml_node& node, const char* name)
{
    return leadingInt(QString::fromUtf8(node.attribute(name).value()));
}

// The UTF-16LE units of the file, up to the first NUL unit; an odd last byte
// is ignored.
QString utf16Text(const QByteArray& bytes)
{
    qsizetype start = 0;
    if (bytes.startsWith("\xFF\xFE"))
        start = 2;
    // Example: bytes FF FE 41 00 42 give start 2 and (5 - 2) / 2 = 1 unit, "A"; the odd trailing
    // byte is dropped by the integer division.
    const qsizetype units = (bytes.size() - start) / 2;
    QString text(units, Qt::Uninitialized);
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + start);
    for (qsizetype i = 0; i < units; ++i)
        text[i] = QChar(char16_t(p[2 * i] | (p[2 * i + 1] << 8)));
    // Anything after a NUL unit, such as padding after the document, is cut off before the XML
    // parser sees it.
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

} // namespace

QString colourFilePath(const QString& appDir)
{
    return appDir + QStringLiteral("control/Color.xml");
}

bool isDarkPage(int bg, int text)
{
    // The page counts as dark only when its ground is below half brightness and the text is
    // brighter still: black on white gives 255000 for the ground, so it is light; white on
    // 0x202020 gives 32000 against 255000, so it is dark.
    return luminance(bg) < 128 * 1000 && luminance(text) > luminance(bg);
}

bool parseColourXml(const QByteArray& bytes, ColourSchemes& state)
{
    // The file holds UTF-16 text; it is converted to UTF-8 and the parser is told that encoding,
    // so no byte-order detection by pugixml is involved.
    const QByteArray utf8 = utf16Text(bytes).toUtf8();
    pugi::xml_document doc;
    if (!doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default,
                         pugi::encoding_utf8))
        return false;
    const pugi::xml_node page = doc.child("Page");
    if (!page)
        return false;
    // Missing Bg or Text attributes read as 0, which is black.
    state.bg = intAttribute(page, "Bg");
    state.text = intAttribute(page, "Text");
    const int count = intAttribute(page, "Count");
    const pugi::xml_attribute alternate = page.attribute("Balternate");
    // An absent or empty Balternate leaves the current alternating value as it was.
    if (alternate && *alternate.value())
        state.alternate = intAttribute(page, "Balternate");
    // A Count of zero or less ignores every CORLOR child; a positive Count does not limit how many
    // children are read.
    if (count <= 0)
        return true;
    for (pugi::xml_node c = page.child("CORLOR"); c; c = c.next_sibling("CORLOR")) {
        ColourScheme scheme;
        scheme.Name = QString::fromUtf8(c.attribute("Name").value());
        if (scheme.Name.isEmpty())
            scheme.Name = UnnamedScheme;
        scheme.Bg = intAttribute(c, "Bg");
        scheme.Text = intAttribute(c, "Text");
        // Schemes are appended after any already in the state.
        state.schemes.push_back(std::move(scheme));
    }
    return true;
}

QByteArray colourXmlBytes(const ColourSchemes& state)
{
    pugi::xml_document doc;
    pugi::xml_node page = doc.append_child("Page");
    page.append_attribute("Count") = qlonglong(state.schemes.size());
    page.append_attribute("Balternate") = state.alternate;
    page.append_attribute("Bg") = state.bg;
    page.append_attribute("Text") = state.text;
    for (const ColourScheme& s : state.schemes) {
        pugi::xml_node c = page.append_child("CORLOR");
        c.append_attribute("Name") = s.Name.toUtf8().constData();
        c.append_attribute("Bg") = s.Bg;
        c.append_attribute("Text") = s.Text;
    }
    std::ostringstream out;
    // The text has no XML declaration; each character is then split into UTF-16LE byte pairs
    // below.
    doc.save(out, "\t", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    const std::string utf8 = out.str();
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (QChar ch : text) {
        bytes.append(char(ch.unicode() & 0xFF));
        bytes.append(char(ch.unicode() >> 8));
    }
    return bytes;
}

ColourLoadResult loadColourSchemes(const QString& appDir, ColourSchemes& state)
{
    ColourLoadResult result;
    const QString path = colourFilePath(appDir);
    const std::optional<QByteArray> bytes = readWholeFile(path);
    // A missing or empty file leaves status Missing and the state unchanged.
    if (!bytes || bytes->isEmpty())
        return result;
    // Read into a copy, so that a damaged file changes nothing.
    ColourSchemes read = state;
    if (parseColourXml(*bytes, read)) {
        state = std::move(read);
        result.status = ColourFileStatus::Read;
        return result;
    }
    // Kept aside, so that the save at exit cannot overwrite what may still be
    // mended by hand; an older damaged copy is kept too.
    result.status = ColourFileStatus::Damaged;
    // Candidate names are ".bad", then ".bad.2" up to ".bad.100"; an existing name, or a symbolic
    // link whose target is gone (which exists() reports as absent), is skipped.
    for (int n = 1; n <= 100; ++n) {
        const QString aside =
            path + (n == 1 ? QStringLiteral(".bad") : QStringLiteral(".bad.%1").arg(n));
        if (QFileInfo::exists(aside) || QFileInfo(aside).isSymLink())
            continue;
        if (QFile::rename(path, aside))
            result.keptAs = aside;
        // Only the first free name is tried: if that rename fails, or all 100 names are taken,
        // keptAs stays empty.
        break;
    }
    return result;
}

QString damagedColourFileMessage(const QString& appDir, const ColourLoadResult& result)
{
    const QString file = QDir::toNativeSeparators(colourFilePath(appDir));
    // Empty keptAs selects the text without a second path; otherwise both paths are shown with
    // native separators.
    if (result.keptAs.isEmpty())
        return QStringLiteral(
                   "配色文件已损坏，无法读取：%1\n本次使用默认配色，退出时不会覆盖这个文件。")
            .arg(file);
    return QStringLiteral("配色文件已损坏，无法读取：%1\n原文件已另存为 %2，本次使用默认配色。")
        .arg(file, QDir::toNativeSeparators(result.keptAs));
}

bool saveColourSchemes(const QString& appDir, const ColourSchemes& state)
{
    return writeFileAtomically(colourFilePath(appDir), colourXmlBytes(state));
}

} // namespace lumora
