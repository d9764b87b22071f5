/*
 * Parses the update server's list file and screens pack names. splitListLines decodes bytes into
 * lines and listField cuts a line at dashes. remoteVersionFromList and parsePackList read the
 * version and the pack entries from those lines. safePackPath and libraryPackPath decide which
 * names may be used, and parsePackList combines that with a case-insensitive look for packs
 * already unpacked.
 */
#include "update/UpdateList.h"

#include "platform/PathResolver.h"
#include "platform/TextCodec.h"
#include "settings/AppGlobals.h"

#include <QFileInfo>

namespace lumora {

QStringList splitListLines(QByteArrayView bytes)
{
    // GBK trail bytes never take the value of LF, so cutting the decoded text
    // is the same as cutting the bytes.
    QStringList lines = fromGb18030(bytes).split(u'\n');
    // A final LF leaves one empty element, dropped: "a\nb\n" gives two lines, while blank lines
    // inside are kept.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

QString listField(QStringView line, int n)
{
    if (n < 0)
        return {};
    qsizetype start = 0;
    for (int i = 0; i < n; ++i) {
        // Example: "1-书籍库/x.zip" with n = 1 finds the dash at index 1, so the field starts at 2
        // and runs to the line's end.
        const qsizetype dash = line.indexOf(u'-', start);
        if (dash < 0)
            return {};
        start = dash + 1;
    }
    const qsizetype end = line.indexOf(u'-', start);
    return (end < 0 ? line.mid(start) : line.mid(start, end - start)).toString();
}

QString remoteVersionFromList(const QStringList& lines)
{
    return lines.isEmpty() ? QString() : listField(lines.first(), 0);
}

QString safePackPath(const QString& name)
{
    QString path = name;
    path.replace(u'\\', u'/');
    // Backslashes are turned into "/" first, so "\a" is caught as absolute; QChar() is the NUL
    // character.
    if (path.isEmpty() || path.startsWith(u'/') || path.endsWith(u'/') || path.contains(QChar()))
        return {};
    // "C:x" is refused too, with or without a separator after the colon.
    if (path.size() >= 2 && path[1] == u':' && path[0].isLetter())
        return {};
    const QStringList parts = path.split(u'/');
    for (const QString& part : parts) {
        if (part == QLatin1String(".."))
            return {};
    }
    const QString& file = parts.last();
    // The last part is never empty here, since empty paths and a trailing "/" were refused above;
    // inner empty parts such as "a//b" pass.
    if (file == QLatin1String("."))
        return {};
    return path;
}

QString libraryPackPath(const QString& name)
{
    // An unsafe name gives no parts and fails the size test. "书籍库/./x.zip" becomes "书籍库/x.zip",
    // while the library folder alone, one part, is refused.
    QStringList parts = safePackPath(name).split(u'/', Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    if (parts.size() < 2 || parts.first() != libraryFolderName())
        return {};
    return parts.join(u'/');
}

namespace {

// Whether the pack has been unpacked before: a file or folder of its name,
// without ".zip", matched without regard to letter case as Windows would.
bool packIsPresent(const QString& localFolder, QString path)
{
    // The suffix test is case-sensitive: "书籍库/A.ZIP" is looked for with its suffix.
    if (path.endsWith(QLatin1String(".zip")))
        path.chop(4);
    QStringList labels;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part != QLatin1String("."))
            labels.append(part);
    }
    if (labels.isEmpty())
        return true;
    QString base = localFolder;
    // Gives base a final "/" whether or not localFolder has one.
    if (!base.endsWith(u'/'))
        base += u'/';
    return QFileInfo::exists(resolveCaseInsensitive(base, labels));
}

} // namespace

PackList parsePackList(const QStringList& lines, const QString& localFolder)
{
    PackList list;
    // A list of one line has no disk address.
    if (lines.size() >= 2)
        list.diskUrl = listField(lines[1], 0);
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const int flag = leadingInt(listField(lines[i], 0));
        const QString name = listField(lines[i], 1);
        // The flag is tested before the name, so entries with other flags never reach `refused`.
        if (flag != 0 && flag != 1)
            continue;
        if (name.isEmpty())
            continue;
        const QString path = libraryPackPath(name);
        if (path.isEmpty()) {
            // Unsafe names also land here, since libraryPackPath returns empty for them as well.
            list.refused.append(name);
            continue;
        }
        if (flag == 0 && packIsPresent(localFolder, path))
            continue;
        // The name is kept as the list gives it; downloadPack() passes it through libraryPackPath
        // again.
        list.packNames.append(name);
    }
    return list;
}

} // namespace lumora
