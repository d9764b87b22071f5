#pragma once

#include "platform/SafeFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>

namespace lumora::test {

// Every file below `root` by its path relative to it, sorted; hidden files
// (markers, temporaries) too when asked.
inline QStringList filesBelow(const QString& root, bool hidden = false)
{
    QStringList out;
    QDirIterator it(root, hidden ? QDir::Files | QDir::Hidden : QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next().mid(root.size() + 1);
    out.sort();
    return out;
}

// Copies the files below `from` (hidden ones excepted) to the same places
// below `to`: a control folder or a book set up as an install would.
inline void copyTree(const QString& from, const QString& to)
{
    for (const QString& name : filesBelow(from)) {
        const QString target = to + u'/' + name;
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(from + u'/' + name, target);
    }
}

// Every file below `root`, hidden ones included, with its bytes: what a
// test compares to show that nothing was written.
inline QMap<QString, QByteArray> fileBytesBelow(const QString& root)
{
    QMap<QString, QByteArray> out;
    for (const QString& name : filesBelow(root, true))
        out.insert(name, readWholeFile(root + u'/' + name).value_or(QByteArray()));
    return out;
}

} // namespace lumora::test
