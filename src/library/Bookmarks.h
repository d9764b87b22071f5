#pragma once

#include "library/PlaceFollowers.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <functional>
#include <vector>

namespace lumora {

// A place in a page the reader chose to keep, with what it shows.
struct Bookmark {
    QUuid id;             // never changes, whichever computer made it
    QString page;         // relative to the library, "/"-separated
    qsizetype offset = 0; // in the page text
    QString chapter;      // the chapter's title when it was made
    QString text;         // a line of the text from the place on
    QString note;         // the reader's own words; may be empty
    QDateTime created;    // UTC
    QDateTime modified;   // UTC: made, note changed, or moved with its page
};

// A bookmark deleted: kept for a while, so that a copy of the bookmarks on
// another computer learns of the delete instead of bringing it back.
struct BookmarkTombstone {
    QUuid id;
    QDateTime deleted; // UTC
};

// The reader's bookmarks, the one owner of "Bookmarks.txt" in the control
// folder. The file is UTF-8 text: a first line "Lumora bookmarks 1", then one
// line per bookmark or tombstone, fields separated by tabs:
//
//   B <id> <created> <modified> <offset> <page> <chapter> <text> <note>
//   D <id> <deleted>
//
// <id> is a UUID without braces; times are milliseconds since 1970-01-01
// UTC; <offset> a page-text offset (0 or more); <page> relative to the
// library with "/". In the text fields a backslash, tab, line feed and
// carriage return are written "\\", "\t", "\n" and "\r". Lines of any other
// shape (and lines starting with "#") are skipped: a damaged line costs that
// bookmark only. Tombstones older than TombstoneDays are dropped on save.
// Writes go through the atomic writer, so a crash leaves the old file or
// the new one.
//
// The bookmarks follow the library's edits as reading places do: renames
// and moves, deletes (a deleted page's bookmarks become tombstones), and
// text moved by a merge or split.
class Bookmarks final : public PlaceFollower {
public:
    using Clock = std::function<QDateTime()>;
    static constexpr int TombstoneDays = 90;

    // `clock` gives the time now (UTC); the system's by default.
    Bookmarks(QString libraryRoot, QString file, Clock clock = {});

    static QString fileName(); // "Bookmarks.txt"

    // Reads the file, replacing what is held. False when there is none or it
    // is not a bookmarks file (then nothing is held).
    bool load();
    // Writes the file when something changed since the last load or save.
    // False when it could not be written (the bookmarks stay held, dirty).
    bool save();
    bool isDirty() const { return dirty_; }

    // `page` is a page file's full path or its path relative to the library.
    // Returns the new bookmark's id; null when the page lies outside the
    // library.
    QUuid add(const QString& page, qsizetype offset, const QString& chapter, const QString& text,
              const QString& note = QString());
    // Deletes a bookmark, keeping its tombstone. False when there is none.
    bool remove(const QUuid& id);
    bool setNote(const QUuid& id, const QString& note);

    // nullptr when there is no such bookmark.
    const Bookmark* find(const QUuid& id) const;
    // The bookmarks of the pages at or below `under` (a full or relative
    // path; empty: the whole library), in book order: by page, then offset.
    std::vector<Bookmark> list(const QString& under = QString()) const;
    // The offsets bookmarked in one page, ascending.
    std::vector<qsizetype> offsetsIn(const QString& page) const;
    // A bookmark's page as a full path.
    QString pagePath(const Bookmark& bookmark) const;
    const std::vector<BookmarkTombstone>& tombstones() const { return tombstones_; }
    qsizetype size() const { return qsizetype(marks_.size()); }

    void moved(const QString& from, const QString& to) override;
    void removed(const QString& path) override;
    void textMoved(const TextMove& move) override;

private:
    QString keyOf(const QString& page) const;
    QDateTime now() const;
    Bookmark* findMark(const QUuid& id);
    void bury(const QUuid& id);
    void readLine(const QString& line);

    QString root_; // clean, no final "/"
    QString file_;
    Clock clock_;
    std::vector<Bookmark> marks_;
    std::vector<BookmarkTombstone> tombstones_;
    bool dirty_ = false;
};

} // namespace lumora
