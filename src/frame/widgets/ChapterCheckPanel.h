#pragma once

#include "frame/ChapterFixer.h"
#include "library/TxtImporter.h"

#include <QDockWidget>
#include <QList>
#include <functional>
#include <vector>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace lumora {

// The "章节检查" panel beside the page view: the findings of the books an
// import made (or of one book the reader asked about), each with its kind,
// the chapter's name and the explanation. A click or Enter opens the
// chapter; the button below offers the selected finding's fix, and after a
// fix the book is checked again.
class ChapterCheckPanel : public QDockWidget {
    Q_OBJECT
public:
    // `caretParagraph` tells the paragraph of the open page that holds the
    // caret, where a split cuts (-1: no caret).
    ChapterCheckPanel(LibraryTreeModel& tree, ChapterSwitcher& chapters,
                      std::function<int()> caretParagraph, QWidget* parent = nullptr);

    // After an import: checks the books it filed (one cut short too; a text
    // kept as one page has no chapters), lists them, and comes up when
    // anything was found.
    void checkImported(const QList<ImportedBook>& books);
    // The tree's "检查章节": checks the book of the selected item and comes up.
    void checkSelected();
    static QString noBookMessage();

    // Shows these books' findings (books without findings say so).
    void showChecks(std::vector<BookCheck> checks);
    const std::vector<BookCheck>& checks() const { return checks_; }
    int findingCount() const;

    QTreeWidget* list() const { return list_; }
    QPushButton* fixButton() const { return fix_; }
    QPushButton* recheckButton() const { return recheck_; }

    // The selected finding's chapter opens; its fix runs (after asking).
    void openCurrent();
    void fixCurrent();
    // Checks the listed books again.
    void recheck();

Q_SIGNALS:
    // A finding's chapter was opened for the reader to look at.
    void chapterOpened();
    // The list was filled: the number of findings in it.
    void checked(int findings);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Place {
        int book = -1;
        int finding = -1;
    };
    Place placeOf(const QTreeWidgetItem* item) const;
    void fill();
    void currentChanged();

    LibraryTreeModel& tree_;
    ChapterFixer fixer_;
    std::function<int()> caretParagraph_;
    std::vector<BookCheck> checks_;
    QTreeWidget* list_ = nullptr;
    QPushButton* fix_ = nullptr;
    QPushButton* recheck_ = nullptr;
    bool sized_ = false;
};

} // namespace lumora
