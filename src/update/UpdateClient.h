#pragma once

#include "platform/Messages.h"
#include "update/Download.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace lumora {

// A thing the update client wants the reader to know, and how grave it is.
struct UpdateNote {
    QString text;
    MessageIcon icon = MessageIcon::Warning;
};

// One user of the update server: the start-up check owns one for its run,
// the book-pack dialog one for its lifetime. Paths use "/" and folders carry
// no trailing separator.
class UpdateClient {
public:
    // The list is a few lines; anything larger is no list of ours, and
    // reading it whole would cost the reader its memory.
    static constexpr qint64 MaxListBytes = qint64(1) << 20;
    // A detached signature is 64 bytes.
    static constexpr qint64 MaxSignatureBytes = 4096;

    UpdateClient();

    // Progress callback for pack downloads; none for the start-up check.
    DownloadProgress* progress = nullptr;
    QString packBaseUrl;
    QString listUrl;
    QString localFolder;
    QString diskUrl;
    QStringList packNames;

    // The program package, its detached signature and the key it must verify
    // against; the program file a self-update replaces.
    QString packageUrl;
    QString signatureUrl;
    QByteArray publicKey;
    QString programPath;
    DownloadOptions downloadOptions;

    // Derives every server address from the server's base address (for
    // example "http://host:8080"); an empty one leaves them all empty.
    void useServer(const QString& server);

    // localFolder := the application directory; programPath := the running program.
    void useProgramFolder(const QString& appDir);

    QString listFilePath() const;

    // Fetches the list into listFilePath(). A list past MaxListBytes is cut
    // off and refused (listTooLarge() then tells), and the one on disk stays.
    bool downloadList();
    bool listTooLarge() const { return listTooLarge_; }
    // Says that a list was refused for its size; `where` names the file or
    // the address it came from, `downloaded` whether it was the download.
    static QString listTooLargeMessage(const QString& where, bool downloaded);
    // Fetches the list and returns the version its first line names, or empty.
    QString readRemoteVersion();
    bool isUpdateAvailable(const QString& localVersion);
    // Replaces the program with the signed package of the announced version.
    // True only when the package was verified and unpacked whole; the version
    // now installed is then installedVersionAfterUpdate().
    bool selfUpdate();
    QString installedVersionAfterUpdate() const { return updatedVersion_; }

    // Fills diskUrl and packNames from the list file on disk; notes why and
    // returns false when it cannot be read or is larger than a list can be.
    // Packs outside the library are left out and named in one note.
    bool loadPackList();
    // Fetches pack k into its folder below the library and unpacks a ".zip"
    // pack there; notes "下载失败" on a failed download (with the cap when
    // the pack was larger than downloadOptions allow), and what was refused
    // or left out of the archive.
    bool downloadPack(int k);

    // What the reader should hear of from the steps above, oldest first;
    // the client says nothing itself. Taking them clears them.
    QList<UpdateNote> takeNotes();

private:
    void note(const QString& text, MessageIcon icon);

    QList<UpdateNote> notes_;
    QString remoteVersion_;
    bool listTooLarge_ = false;
    QString updatedVersion_;
};

} // namespace lumora
