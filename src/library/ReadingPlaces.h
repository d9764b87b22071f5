#pragma once

#include "library/PlaceFollowers.h"

#include <QHash>
#include <QString>

namespace lumora {

// Where the reader was: per page the reading position (the page-text offset
// of the first character in sight) and the page that was open. Kept in one
// small file of the control folder, "ReadingPlaces.txt": UTF-8 lines of
// "offset<TAB>page", the page relative to the library with "/", and one line
// "open<TAB>page". Pages read from the top have no line.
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

private:
    // The key of a page: relative to the library, "/"-separated; empty when
    // the path lies outside it.
    QString keyOf(const QString& page) const;
    static bool isBelow(const QString& key, const QString& folderKey);

    QString root_; // clean, no final "/"
    QString file_;
    QHash<QString, qsizetype> places_;
    QString open_; // key
    bool dirty_ = false;
};

} // namespace lumora
