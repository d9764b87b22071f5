#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace lumora {

// Text of one page that now lies in another: page-text offsets from
// `fromOffset` on in `fromPage` are at `toOffset` + (offset - fromOffset) in
// `toPage`. A merge moves a whole page (fromOffset 0) behind the text of
// the page it joins; a split moves the text past the cut to the top of the
// new page.
struct TextMove {
    QString fromPage;
    qsizetype fromOffset = 0;
    QString toPage;
    qsizetype toOffset = 0;
};

// A page's or folder's key in files that remember places: its path relative
// to the library `root` (clean, no final "/"), "/"-separated; a relative
// path is taken as such. Empty when the path lies outside the library.
QString libraryKeyOf(const QString& root, const QString& path);
// Whether `key` is `folderKey` or lies below it.
bool isKeyAtOrBelow(const QString& key, const QString& folderKey);
// Whether a key read from a file may be one: relative, not leading out.
bool isStorableKey(const QString& key);

// Whatever remembers places in the library's pages (reading places,
// bookmarks) and must follow when the library is edited. Paths are full
// paths of pages or folders.
class PlaceFollower {
public:
    virtual ~PlaceFollower() = default;
    // A page or folder was renamed or moved: what lies below it follows.
    virtual void moved(const QString& from, const QString& to) = 0;
    // A page or folder was deleted: what lies below it goes.
    virtual void removed(const QString& path) = 0;
    // Text moved between pages (merge, split).
    virtual void textMoved(const TextMove& move) = 0;
};

// The one place the library's editing code tells about its changes: hands
// each to every follower registered, so that none of them can be left out.
class PlaceFollowers final : public PlaceFollower {
public:
    void add(PlaceFollower* follower);
    void remove(PlaceFollower* follower);
    // Called after every change handed on (followers that save later).
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

    void moved(const QString& from, const QString& to) override;
    void removed(const QString& path) override;
    void textMoved(const TextMove& move) override;

private:
    void tell(const std::function<void(PlaceFollower&)>& change);

    QList<PlaceFollower*> followers_;
    std::function<void()> changed_;
};

} // namespace lumora
