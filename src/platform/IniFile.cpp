/*
 * Reads and writes INI profiles as a list of text lines, so setValue changes or inserts one line
 * and toBytes gives back every other line as read. fromBytes picks the encoding from a byte-order
 * mark or from isMostlyUtf8, and it records that encoding and the line ending for toBytes. Lookups
 * scan the lines in order, and a section runs from its header up to the next line that looks like
 * a header. load flags a file that exists but could not be read, and writeProfileString then
 * refuses to overwrite it.
 */
#include "platform/IniFile.h"

#include "platform/SafeFile.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <cstring>

namespace lumora {

namespace {

// "[name]" with optional blanks around; gives the name or an empty view.
QStringView sectionName(QStringView line)
{
    // Text after the first ']' is ignored. Example: "[ Main ] ; x" gives "Main".
    QStringView t = line.trimmed();
    if (t.size() < 2 || t.front() != u'[')
        return {};
    qsizetype close = t.indexOf(u']');
    if (close < 0)
        return {};
    return t.mid(1, close - 1).trimmed();
}

bool isSectionLine(QStringView line)
{
    QStringView t = line.trimmed();
    // This is looser than sectionName: any line starting with '[' and holding a ']' ends a
    // section, even one whose name comes out empty.
    return t.startsWith(u'[') && t.contains(u']');
}

QStringView keyOf(QStringView line)
{
    qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return {};
    // Everything before the first '=' is the key; a line without '=' gives an empty view.
    return line.left(eq).trimmed();
}

} // namespace

IniFile IniFile::fromBytes(const QByteArray& bytes)
{
    IniFile ini;
    ini.exists_ = true;
    QString text;
    if (bytes.startsWith("\xFF\xFE")) {
        ini.encoding_ = Encoding::Utf16LeBom;
        // The unit count rounds down, so an odd trailing byte is dropped.
        const qsizetype units = (bytes.size() - 2) / 2;
        text.resize(units);
        memcpy(text.data(), bytes.constData() + 2, size_t(units) * 2);
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        ini.encoding_ = Encoding::Utf8Bom;
        text = QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    } else if (isMostlyUtf8(bytes)) {
        ini.encoding_ = Encoding::Utf8;
        text = QString::fromUtf8(bytes);
    } else {
        ini.encoding_ = Encoding::Gb18030;
        text = fromGb18030(bytes);
    }
    // One CRLF anywhere makes CRLF the newline for the whole file when it is written back. A lone
    // CR stays inside its line's text.
    if (text.contains(u"\r\n"))
        ini.newline_ = QStringLiteral("\r\n");
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ini.lines_ = text.split(u'\n');
    // A final newline leaves an empty last piece. It is dropped so that toBytes, which appends the
    // newline again, round-trips. Example: "a\nb\n" splits to a, b and an empty piece, which
    // becomes a, b.
    if (!ini.lines_.isEmpty() && ini.lines_.back().isEmpty())
        ini.lines_.removeLast();
    return ini;
}

IniFile IniFile::load(const QString& path)
{
    QFile f(path);
    IniFile unread;
    // Set before opening, so a file that exists but fails to open or read yields an empty profile
    // flagged unreadable. A missing file gives a plain empty profile. Both report exists() false.
    unread.unreadable_ = f.exists();
    if (!f.open(QIODevice::ReadOnly))
        return unread;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return unread;
    return fromBytes(bytes);
}

qsizetype IniFile::findSection(QStringView section) const
{
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        // The first matching section wins; a later section with the same name is never read or
        // written.
        if (isSectionLine(lines_[i]) &&
            sectionName(lines_[i]).compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qsizetype IniFile::sectionEnd(qsizetype sectionLine) const
{
    // Returns the index of the next header line, or lines_.size() for the last section.
    qsizetype i = sectionLine + 1;
    while (i < lines_.size() && !isSectionLine(lines_[i]))
        ++i;
    return i;
}

qsizetype IniFile::findKey(qsizetype sectionLine, QStringView key) const
{
    const qsizetype end = sectionEnd(sectionLine);
    for (qsizetype i = sectionLine + 1; i < end; ++i) {
        QStringView line = lines_[i];
        // A line starting with ';' after trimming is a comment.
        if (line.trimmed().startsWith(u';'))
            continue;
        // The '=' check stops a line without '=' from matching an empty key, because keyOf gives
        // an empty view for such a line.
        if (keyOf(line).compare(key, Qt::CaseInsensitive) == 0 && line.contains(u'='))
            return i;
    }
    return -1;
}

std::optional<QString> IniFile::value(QStringView section, QStringView key) const
{
    const qsizetype s = findSection(section);
    if (s < 0)
        return std::nullopt;
    const qsizetype k = findKey(s, key);
    if (k < 0)
        return std::nullopt;
    const QString& line = lines_[k];
    // The value is everything after the first '=', so any later '=' stays in it. It is trimmed
    // before the 255-character cut.
    QString v = line.mid(line.indexOf(u'=') + 1).trimmed();
    if (v.size() > MaxValueLength)
        v.truncate(MaxValueLength);
    return v;
}

QString IniFile::value(QStringView section, QStringView key, const QString& fallback) const
{
    return value(section, key).value_or(fallback);
}

void IniFile::setValue(QStringView section, QStringView key, const QString& value)
{
    // Setting a value makes a profile loaded from nothing count as existing.
    exists_ = true;
    const QString entry = key.toString() + u'=' + value;
    qsizetype s = findSection(section);
    if (s < 0) {
        // A new section goes at the end, after a blank separator line unless the profile is empty
        // or already ends blank.
        if (!lines_.isEmpty() && !lines_.back().trimmed().isEmpty())
            lines_.append(QString());
        lines_.append(u'[' + section.toString() + u']');
        lines_.append(entry);
        return;
    }
    const qsizetype k = findKey(s, key);
    if (k >= 0) {
        // Keep the key's own spelling.
        const QString& old = lines_[k];
        // Spacing around '=' is not kept: "Name = x" becomes "Name=y".
        lines_[k] = old.left(old.indexOf(u'=')).trimmed() + u'=' + value;
        return;
    }
    // After the last non-blank line of the section.
    qsizetype at = sectionEnd(s);
    // Example: with lines [S], a=1, a blank line and [T], sectionEnd is 3. The blank at 2 is
    // stepped back over, and the entry is inserted at 2, right after a=1.
    while (at > s + 1 && lines_[at - 1].trimmed().isEmpty())
        --at;
    lines_.insert(at, entry);
}

QByteArray IniFile::toBytes() const
{
    // An empty profile writes no newline at all.
    QString text = lines_.join(newline_);
    if (!lines_.isEmpty())
        text += newline_;
    switch (encoding_) {
    case Encoding::Utf16LeBom: {
        QByteArray out("\xFF\xFE", 2);
        out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        return out;
    }
    case Encoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Encoding::Gb18030:
        return toGb18030(text);
    case Encoding::Utf8:
        break;
    }
    return text.toUtf8();
}

bool IniFile::save(const QString& path) const
{
    return writeFileAtomically(path, toBytes());
}

QString readProfileString(const QString& path, QStringView section, QStringView key,
                          const QString& fallback)
{
    return IniFile::load(path).value(section, key, fallback);
}

bool writeProfileString(const QString& path, QStringView section, QStringView key,
                        const QString& value)
{
    IniFile ini = IniFile::load(path);
    // Refuses to write over a file that exists but could not be read; a missing file is created.
    if (ini.isUnreadable())
        return false;
    ini.setValue(section, key, value);
    return ini.save(path);
}

} // namespace lumora
