/*
 * Sets the context's application directory with a "/" appended when missing, so the path getters
 * can add relative paths directly. An empty directory stays empty. chooseAppDirectory hands back
 * what locateAppDirectory finds.
 */
#include "settings/ReaderContext.h"

#include "platform/AppLocation.h"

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
    return locateAppDirectory(exePath, fallback).appDir;
}

void ReaderContext::setAppDir(const QString& dir)
{
    appDir_ = withSlash(dir);
}

} // namespace lumora
