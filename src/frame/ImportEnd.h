#pragma once

#include "library/TxtImporter.h"

#include <QList>
#include <QString>

namespace lumora {

class ChapterSwitcher;
class LibraryItem;
class LibraryTreeModel;

// What follows every import, from the dialog, a drop or the command line.
//
// First the reader hears the problems the import noted, one message each.
// After 取消 the reader hears what stayed; a book cut short is kept or
// removed at the reader's word (removing takes only what that import wrote;
// `outcome.books` then loses it). Then the first chapter of the first book filed
// opens at its top: pages an import filed carry no reading place, and the
// end of a novel is not where its reading starts. Returns that page, or
// nullptr when no book was filed.
LibraryItem* finishImport(LibraryTreeModel& tree, ChapterSwitcher& chapters,
                          ImportOutcome& outcome);

// The question after 取消 inside a book: "导入已取消：《书》只导入了 k/n 章" and
// whether to keep them (Yes) or remove them (No).
QString keepCutShortBookQuestion(const ImportedBook& book);
// After 取消 between books: what stayed.
QString cancelledBetweenBooksMessage(int booksFiled);

} // namespace lumora
