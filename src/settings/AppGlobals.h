#pragma once

#include <QString>

namespace lumora {

// Process-wide state shared by several modules. The settings record, the
// colour state and the picture catalogs have their own owners in this folder.

// The application directory: the folder of the program with a final "/".
// Every file of the program is this path followed by a relative path.
QString appDirectory();
void setAppDirectory(const QString& dir);

// The folder to use as application directory for a program at `exePath`:
// its folder, or, when that folder is not writable (a system-wide install),
// the per-user data folder `fallback`. Both end with "/".
QString chooseAppDirectory(const QString& exePath, const QString& fallback);

// Set while a TXT import runs; the page view then neither lays out nor
// repaints after changes (the importer does both once at its end).
bool isImporting();
void setImporting(bool on);

// The installed-version string: written by the update-check thread, read at
// exit after that thread has finished. Guarded, since two threads touch it.
QString installedVersion();
void setInstalledVersion(const QString& version);

// The library root folder name below the application directory.
inline const QString& libraryFolderName()
{
    static const QString name = QStringLiteral("书籍库");
    return name;
}

} // namespace lumora
