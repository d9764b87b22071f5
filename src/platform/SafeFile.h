#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <sys/types.h>

namespace lumora {

// The one way the program writes a file: the bytes go to a temporary file
// beside the target, which replaces the target only once every byte is proven
// to be in it. Readers see the old file or the new one, whole; a failure at
// any step leaves the old file byte for byte and removes the temporary file.
//
// Replacing an existing file flushes the new one to disk before the rename, so
// a crash right after cannot leave an empty file under the old name. A file
// that did not exist skips that flush: there is nothing old to protect, and an
// import of a thousand pages would otherwise spend seconds in it.
//
// A new file gets the mode the user's umask gives (0644 under 022), a replaced
// one keeps its mode, unless setMode() chose one. A symbolic link is
// followed: the file it names is replaced, the link stays. An existing file
// that this user may not write is refused, as an editor would.
class AtomicFileWriter {
public:
    // Downloads get a temporary name of their own, so that a start can clear
    // what a killed download left without touching any other file.
    enum class TemporaryKind { Write, Download };

    explicit AtomicFileWriter(const QString& path, TemporaryKind kind = TemporaryKind::Write);
    ~AtomicFileWriter(); // discards what was not committed
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool open();
    // Writes everything or fails; after a failure every later call fails too.
    bool write(QByteArrayView bytes);
    // Before open(): the file gets `mode` less the umask, new or replacing.
    void setMode(mode_t mode)
    {
        createMode_ = mode & 0777;
        explicitMode_ = true;
    }
    // Before open(): a symbolic link at the path is itself replaced by the
    // file instead of the file it names (unpacking must not write elsewhere).
    void replaceLinks() { followLinks_ = false; }
    // Proves the bytes are in the temporary file, flushes it when it replaces
    // a file, and renames it over the target.
    bool commit();
    void discard();

    qint64 bytesWritten() const { return written_; }
    // errno of the step that failed, 0 when none did.
    int error() const { return error_; }
    // The failure in the program's words, for messages ("磁盘已满" …).
    QString errorString() const;

private:
    bool fail(int error);

    QString path_;
    TemporaryKind kind_;
    QByteArray target_; // encoded, symbolic links resolved
    QByteArray temp_;
    int fd_ = -1;
    qint64 written_ = 0;
    int error_ = 0;
    mode_t createMode_ = 0666;
    bool explicitMode_ = false;
    bool followLinks_ = true;
    std::optional<mode_t> keepMode_; // the replaced file's
};

// Writes the bytes through AtomicFileWriter. False (and the old file untouched)
// when any step fails; `reason` then gets the failure in the program's words.
bool writeFileAtomically(const QString& path, QByteArrayView bytes, QString* reason = nullptr);

// Whether a file name is exactly one of the writer's temporary names
// ".lumora-write.<name>.tmp-XXXXXX", left behind only when the process died in
// the middle of a write. Look-alikes of other programs or of the reader are not.
bool isAtomicWriteTemporary(const QString& fileName);
// Whether a file name is exactly a download's temporary name
// ".lumora-download.<name>.tmp-XXXXXX".
bool isDownloadTemporary(const QString& fileName);

// A short explanation of an errno value, in the program's words.
QString describeFileError(int error);

// The bytes of a whole file; nullopt when it cannot be opened or read to its end.
std::optional<QByteArray> readWholeFile(const QString& path);
// The same by the path's bytes on disk, for a name that is not valid in the
// file-name encoding (a decoded name would not find it again).
std::optional<QByteArray> readWholeFileAt(const QByteArray& nativePath);

} // namespace lumora
