#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace lumora::test {

// A temporary library folder filled from relative paths; a path ending in
// "/" is a folder, anything else a file.
class LibraryFolder {
public:
    LibraryFolder() { QDir(dir_.path()).mkpath(QStringLiteral("书籍库")); }
    QString root() const { return dir_.path() + QStringLiteral("/书籍库"); }
    QString appDir() const { return dir_.path() + u'/'; }
    void add(const QString& relative, const QByteArray& content = "x") const
    {
        const QString path = root() + u'/' + relative;
        if (relative.endsWith(u'/')) {
            QDir().mkpath(path);
            return;
        }
        QDir().mkpath(path.left(path.lastIndexOf(u'/')));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
    }
    bool exists(const QString& relative) const { return QFile::exists(root() + u'/' + relative); }

private:
    QTemporaryDir dir_;
};

} // namespace lumora::test
