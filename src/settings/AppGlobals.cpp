/*
 * Holds process-wide values behind getters and setters: the application folder, an importing flag
 * and the installed version, the last guarded by a mutex.
 */
#include "settings/AppGlobals.h"

#include "platform/AppLocation.h"

#include <QDir>
#include <QFileInfo>
#include <mutex>

namespace lumora {

namespace {
QString g_appDirectory;
bool g_importing = false;
std::mutex g_versionMutex;
QString g_installedVersion;

QString withSlash(QString dir)
{
    // Adds a slash only when missing, so "C:/app" and "C:/app/" both store as "C:/app/".
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}
} // namespace

QString appDirectory()
{
    return g_appDirectory;
}

void setAppDirectory(const QString& dir)
{
    g_appDirectory = withSlash(dir);
}

QString chooseAppDirectory(const QString& exePath, const QString& fallback)
{
    // Only computes the folder; nothing is stored until setAppDirectory is called.
    return locateAppDirectory(exePath, fallback).appDir;
}

bool isImporting()
{
    return g_importing;
}

void setImporting(bool on)
{
    g_importing = on;
}

QString installedVersion()
{
    std::lock_guard lock(g_versionMutex);
    return g_installedVersion;
}

void setInstalledVersion(const QString& version)
{
    std::lock_guard lock(g_versionMutex);
    g_installedVersion = version;
}

} // namespace lumora
