#pragma once

// Books made up for the import and walk tests, and the pages a library
// holds on disk in the tree's order.
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <initializer_list>

namespace lumora::test {

// `units` characters of body text in lines of 50.
inline QString body(int units)
{
    return (QStringLiteral("字").repeated(49) + u'\n').repeated(units / 50);
}

// Chapters of the given sizes; those over 20000 units become folders of parts.
inline QString bookOfChapters(std::initializer_list<int> sizes)
{
    QString text;
    int n = 0;
    for (int size : sizes)
        text += QStringLiteral("第%1章 标题\n").arg(++n) + body(size);
    return text;
}

// The pages below `folder` in the tree's order: names ignoring case, folders
// and pages mixed, as the library lists them.
inline void pagesInOrder(const QString& folder, QStringList& out)
{
    QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
    std::sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.fileName().toLower() < b.fileName().toLower();
    });
    for (const QFileInfo& e : entries) {
        if (e.isDir())
            pagesInOrder(e.filePath(), out);
        else if (e.fileName().contains(QLatin1String(".xml")))
            out << e.filePath();
    }
}

} // namespace lumora::test
