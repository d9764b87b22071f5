/*
 * Resolves lower-case labels to real on-disk names one folder at a time; a label with no match is
 * kept as given, so every label below it finds nothing and is kept too.
 */
#include "platform/PathResolver.h"

#include <QDir>

namespace lumora {

QString findEntryIgnoringCase(const QString& dir, const QString& label)
{
    QDir d(dir);
    // An exact name wins before the folder is listed.
    if (d.exists(label))
        return label;
    const QStringList entries = d.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& e : entries) {
        if (e.compare(label, Qt::CaseInsensitive) == 0 || e.toLower() == label)
            return e;
    }
    return {};
}

QString resolveCaseInsensitive(const QString& base, const QStringList& labels)
{
    QString path = base;
    for (const QString& label : labels) {
        const QString actual = findEntryIgnoringCase(path, label);
        if (!path.endsWith(u'/'))
            path += u'/';
        path += actual.isEmpty() ? label : actual;
    }
    return path;
}

} // namespace lumora
