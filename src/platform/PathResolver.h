#pragma once

#include <QString>
#include <QStringList>

namespace lumora {

// The library shows lower-case labels while the disk keeps the real names.
// Resolves base + labels to the actual names on disk: each label matches the
// first entry of its folder whose lower-case form equals it (exact matches
// win). A label with no match is kept as it is, so the result names where a
// new item would be created.
QString resolveCaseInsensitive(const QString& base, const QStringList& labels);

// The actual name in folder `dir` of an entry whose lower-case name is
// `label`, or an empty string when there is none.
QString findEntryIgnoringCase(const QString& dir, const QString& label);

} // namespace lumora
