#pragma once

#include "settings/ColourSchemes.h"
#include "settings/PictureCatalogs.h"
#include "settings/ReaderSettings.h"

#include <QString>
#include <atomic>
#include <mutex>

namespace lumora {

// The library root folder name below the application directory.
inline const QString& libraryFolderName()
{
    static const QString name = QStringLiteral("书籍库");
    return name;
}

// The folder to use as application directory for a program at `exePath`:
// its folder, or, when that folder is not writable (a system-wide install),
// the per-user data folder `fallback`. Both end with "/".
QString chooseAppDirectory(const QString& exePath, const QString& fallback);

// A string one thread writes while another may read it.
class GuardedString {
public:
    QString get() const
    {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(const QString& value)
    {
        std::lock_guard lock(mutex_);
        value_ = value;
    }

private:
    mutable std::mutex mutex_;
    QString value_;
};

// What one running reader owns: its folder and the files in it, the
// settings, the colour schemes and the picture catalogs. The application
// makes one and hands it by reference to the window, the dialogs, the page
// view and the update check; a test makes its own.
class ReaderContext {
public:
    explicit ReaderContext(const QString& appDir = QString()) { setAppDir(appDir); }
    ReaderContext(const ReaderContext&) = delete;
    ReaderContext& operator=(const ReaderContext&) = delete;

    // The application directory, ending with "/" (empty until set). Every
    // file of the program is this path followed by a relative path.
    const QString& appDir() const { return appDir_; }
    void setAppDir(const QString& dir);

    QString libraryRoot() const { return appDir_ + libraryFolderName(); }
    QString settingsPath() const { return settingsFilePath(appDir_); }
    QString colourPath() const { return colourFilePath(appDir_); }
    QString errorLogPath() const { return appDir_ + QStringLiteral("control/ErrorLog.txt"); }
    // Page texts kept for the library search.
    QString searchCachePath() const { return appDir_ + QStringLiteral("control/search"); }

    ReaderSettings settings;
    ColourSchemes colours;
    PictureCatalogs catalogs;
    // Written by the update-check thread, read at exit after it finished.
    GuardedString installedVersion;
    // Set by the update-check thread when the server's list was refused for
    // its size; the book-pack dialog tells the reader.
    std::atomic<bool> updateListTooLarge{false};
    // The chapter keyword of files dropped on the window or handed over by a
    // second start; the text preset dialog edits it. Lives as long as the
    // program runs and is stored nowhere.
    QString titleKeyword;

private:
    QString appDir_;
};

} // namespace lumora
