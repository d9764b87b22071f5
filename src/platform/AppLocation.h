#pragma once

#include <QString>

namespace lumora {

// Where the reader keeps its files, and where a new user folder gets its
// first contents from.
struct AppLocation {
    QString appDir;   // the application directory, ending with "/"
    QString seedFrom; // the installed defaults to copy in on a first start; empty: none
};

// Three ways the program can lie on disk:
// - a portable folder (the program beside its control/ folder): that folder,
//   or the per-user data folder `userDir` when it cannot be written;
// - an install (the program in PREFIX/bin, its defaults in
//   PREFIX/<installDataRel>): `userDir`, seeded from the defaults;
// - anything else: the program's folder when writable, else `userDir`.
// `installDataRel` is relative to the program's folder ("../share/lumora").
// The user folder is created when it is chosen.
AppLocation locateAppDirectory(const QString& exePath, const QString& userDir,
                               const QString& installDataRel = QString());

// The first start in a user folder: copies control/ and the books of the
// install's library (the guide) from `from` into `to`. Runs only while `to`
// has no control/ folder; never replaces a file or a book the user has.
// Each book and control/ are copied aside first and moved into place whole,
// control/ last, so a start that dies half-way copies again next time.
enum class SeedOutcome { NotNeeded, Seeded, Failed };
SeedOutcome seedUserFolder(const QString& from, const QString& to);

// The reader's words for a seed that failed.
QString seedFailedMessage(const QString& to);

} // namespace lumora
