#pragma once

#include "library/PlaceFollowers.h"

#include <QHash>
#include <QString>

namespace lumora {

// Where the reader was: per page the reading position (the page-text offset
// of the first character in sight) and the page that was open. Kept in one
// small file of the control folder, "ReadingPlaces.txt": UTF-8 lines of
// "offset<TAB>page<TAB>time", the page relative to the library with "/", the
// time (milliseconds since 1970, UTC) when the place was set, and one line
// "open<TAB>page<TAB>time". Pages read from the top have no line. Files written
// before places had a time have no third column; those places count as
// older than any with one.
//
// A missing or damaged file means every page starts at the top; a damaged
// line costs that line only. Writes go through the atomic writer, so a crash
// leaves the old file or the new one.
class ReadingPlaces final : public PlaceFollower {
public:
    ReadingPlaces(QString libraryRoot, QString file);

    static QString fileName(); // "ReadingPlaces.txt"

    // Reads the file, replacing what is held. False when there is none or it
    // is not a places file (then nothing is held).
    bool load();
    // Writes the file when something changed since the last load or save.
    // False when it could not be written (the places stay held and dirty).
    bool save();
    bool isDirty() const { return dirty_; }

    // `page` is a page file's full path or its path relative to the library.
    qsizetype placeOf(const QString& page) const;
    // 0 forgets the page: it opens at the top.
    void setPlace(const QString& page, qsizetype offset);

    // The page open at the last save; empty when none.
    QString openPage() const; // full path
    void setOpenPage(const QString& page);

    // A page or folder was renamed or moved: its places (those of the pages
    // below a folder) follow it.
    void moved(const QString& from, const QString& to) override;
    // A page or folder was deleted: its places go.
    void removed(const QString& path) override;
    // A place in text that moved goes with it; of two places in one page
    // the later one stays, as the one the reading got to.
    void textMoved(const TextMove& move) override;

    qsizetype size() const { return places_.size(); }

    // Two places files of one library kept on two computers, as one: per
    // page the place set last wins (`local`'s on a tie), and so does the
    // page opened last, so that each computer opens where the reader left
    // off on either. Either may be empty or no places file; the result is the
    // bytes of a places file.
    static QByteArray merge(const QByteArray& local, const QByteArray& remote);

    // The clock places are stamped with; tests set their own.
    static void setClockForTests(qint64 (*now)());

private:
    struct Place {
        qsizetype offset = 0;
        qint64 time = 0;
    };
    using PlaceTable = QHash<QString, Place>;
    static bool parse(const QByteArray& bytes, PlaceTable& places, QString& open, qint64& openTime);
    static QByteArray serialize(const PlaceTable& places, const QString& open, qint64 openTime);

    // The key of a page: relative to the library, "/"-separated; empty when
    // the path lies outside it.
    QString keyOf(const QString& page) const;

    QString root_; // clean, no final "/"
    QString file_;
    PlaceTable places_;
    QString open_; // key
    qint64 openTime_ = 0;
    bool dirty_ = false;
};

} // namespace lumora
