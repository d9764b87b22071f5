/*
 * Derives library-relative keys from paths and hands each library edit to the registered
 * followers: every change goes through tell, which runs it on each follower in order, then calls
 * the change handler once, and only when there was a follower to tell.
 */
#include "library/PlaceFollowers.h"

#include <QDir>

namespace lumora {

QString libraryKeyOf(const QString& root, const QString& path)
{
    if (path.isEmpty())
        return {};
    const QString clean = QDir::cleanPath(path);
    // A relative path is kept only if its cleaned form stays inside the library: "a/../../b"
    // cleans to "../b" and is refused.
    if (QDir::isRelativePath(path))
        return isStorableKey(clean) ? clean : QString();
    if (!clean.startsWith(root + u'/'))
        return {};
    return clean.mid(root.size() + 1);
}

bool isKeyAtOrBelow(const QString& key, const QString& folderKey)
{
    // The '/' check keeps "books/ab" from counting as below "books/a".
    return key == folderKey || (key.size() > folderKey.size() && key.startsWith(folderKey) &&
                                key[folderKey.size()] == u'/');
}

bool isStorableKey(const QString& key)
{
    return !key.isEmpty() && key != QLatin1String(".") && QDir::isRelativePath(key) &&
           key != QLatin1String("..") && !key.startsWith(QLatin1String("../"));
}

void PlaceFollowers::add(PlaceFollower* follower)
{
    if (follower && !followers_.contains(follower))
        followers_.append(follower);
}

void PlaceFollowers::remove(PlaceFollower* follower)
{
    followers_.removeAll(follower);
}

void PlaceFollowers::tell(const std::function<void(PlaceFollower&)>& change)
{
    for (PlaceFollower* f : followers_)
        change(*f);
    if (changed_ && !followers_.isEmpty())
        changed_();
}

void PlaceFollowers::moved(const QString& from, const QString& to)
{
    tell([&](PlaceFollower& f) { f.moved(from, to); });
}

void PlaceFollowers::removed(const QString& path)
{
    tell([&](PlaceFollower& f) { f.removed(path); });
}

void PlaceFollowers::textMoved(const TextMove& move)
{
    tell([&](PlaceFollower& f) { f.textMoved(move); });
}

} // namespace lumora
