#include "settings/ReaderContext.h"

#include <QDir>
#include <QFileInfo>

namespace lumora {

namespace {
QString withSlash(QString dir)
{
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}
} // namespace

QString chooseAppDirectory(const QString& exePath, const QString& fallback)
{
    const QString dir = withSlash(QFileInfo(exePath).absolutePath());
    if (QFileInfo(dir).isWritable())
        return dir;
    QDir().mkpath(fallback);
    return withSlash(fallback);
}

void ReaderContext::setAppDir(const QString& dir)
{
    appDir_ = withSlash(dir);
}

} // namespace lumora
