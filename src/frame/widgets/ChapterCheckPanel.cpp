/*
 * Lists chapter-check findings as a two-level tree: a row per book, with its findings beneath it.
 * Each row stores a (book, finding) index pair, and placeOf reads it back so that opening, fixing
 * and the button state can index into checks_. showChecks, recheck and fixCurrent each replace
 * checks_ and then call fill. fill rebuilds the tree, keeps the selection where it can and emits
 * checked. Fixes are done by ChapterFixer, and the book is then checked again so its rows match
 * the book as it is now.
 */
#include "frame/widgets/ChapterCheckPanel.h"

#include "frame/widgets/SidePanel.h"
#include "library/LibraryTreeModel.h"
#include "platform/Messages.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace lumora {

namespace {

// Holds QPoint(book index, finding index); a book's own row stores finding -1.
constexpr int PlaceRole = Qt::UserRole;
// Pixel width given to the dock the first time it is shown docked.
constexpr int PreferredWidth = 460;

// The chapter names in order; fixCurrent compares these to tell whether a book's chapters changed.
std::vector<QString> namesOf(const BookCheck& check)
{
    std::vector<QString> out;
    for (const ChapterEntry& c : check.chapters)
        out.push_back(c.name);
    return out;
}

} // namespace

ChapterCheckPanel::ChapterCheckPanel(LibraryTreeModel& tree, ChapterSwitcher& chapters,
                                     std::function<int()> caretParagraph, QWidget* parent)
    : QDockWidget(QStringLiteral("章节检查"), parent), tree_(tree), fixer_(tree, chapters),
      caretParagraph_(std::move(caretParagraph))
{
    QWidget* body = startSidePanel(this, QStringLiteral("chapterCheckPanel"));
    list_ = newSidePanelList(
        body, {QStringLiteral("类型"), QStringLiteral("章节"), QStringLiteral("说明")});
    fix_ = new QPushButton(QStringLiteral("修正"), body);
    recheck_ = new QPushButton(QStringLiteral("重新检查"), body);
    layOutSidePanel(this, body, nullptr, list_, {fix_, recheck_});

    connect(list_, &QTreeWidget::itemClicked, this, [this] { openCurrent(); });
    connect(list_, &QTreeWidget::itemActivated, this, [this] { openCurrent(); });
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] { currentChanged(); });
    connect(fix_, &QPushButton::clicked, this, &ChapterCheckPanel::fixCurrent);
    connect(recheck_, &QPushButton::clicked, this, &ChapterCheckPanel::recheck);
    // Run once on the empty list, so the fix button starts disabled with its plain label.
    currentChanged();
}

QString ChapterCheckPanel::noBookMessage()
{
    return QStringLiteral("请先在书籍库中选中一本分了章节的书（或书中的一章），再检查章节");
}

// Single-page books and books whose check gives nothing are dropped. If none are left, the old
// list stays as it was. The panel only comes up when there is at least one finding, but the list
// is replaced either way.
void ChapterCheckPanel::checkImported(const QList<ImportedBook>& books)
{
    std::vector<BookCheck> checks;
    for (const ImportedBook& book : books) {
        if (book.singlePage)
            continue;
        if (std::optional<BookCheck> check = ChapterFixer::checkBook(book.path))
            checks.push_back(std::move(*check));
    }
    if (checks.empty())
        return;
    showChecks(std::move(checks));
    if (findingCount() > 0)
        show();
}

void ChapterCheckPanel::checkSelected()
{
    const LibraryItem* item = tree_.selectedItem();
    // A chapter's page stands for its book, so the check runs on the page's parent.
    if (item && item->isPage())
        item = item->parent();
    std::optional<BookCheck> check;
    // The root, or a page lying directly under it, is not a book, and the message is shown
    // instead.
    if (item && !item->isRoot())
        check = ChapterFixer::checkBook(tree_.libraryItemPath(item));
    if (!check) {
        showMessage(noBookMessage(), MessageButtons::Ok, MessageIcon::Information);
        return;
    }
    showChecks({std::move(*check)});
    show();
    raise();
}

void ChapterCheckPanel::showEvent(QShowEvent* event)
{
    QDockWidget::showEvent(event);
    // The first time, wide enough for a chapter's name and most of an
    // explanation; afterwards the width the reader left it at.
    auto* window = qobject_cast<QMainWindow*>(parentWidget());
    // sized_ is set only when the panel is shown docked in a QMainWindow. Showing it floating, or
    // under another parent, leaves the sizing for a later docked show.
    if (sized_ || !window || isFloating())
        return;
    sized_ = true;
    // Once the window has laid the dock out at its first size.
    QTimer::singleShot(
        0, this, [this, window] { window->resizeDocks({this}, {PreferredWidth}, Qt::Horizontal); });
}

int ChapterCheckPanel::findingCount() const
{
    int n = 0;
    // The total over all listed books, including books with none.
    for (const BookCheck& c : checks_)
        n += int(c.findings.size());
    return n;
}

void ChapterCheckPanel::showChecks(std::vector<BookCheck> checks)
{
    checks_ = std::move(checks);
    fill();
}

ChapterCheckPanel::Place ChapterCheckPanel::placeOf(const QTreeWidgetItem* item) const
{
    // A null item gives {-1, -1}, which every caller treats as "no finding".
    if (!item)
        return {};
    const QPoint p = item->data(0, PlaceRole).toPoint();
    return {p.x(), p.y()};
}

void ChapterCheckPanel::fill()
{
    // The previous selection, taken before clear() discards the items.
    const Place keep = placeOf(list_->currentItem());
    list_->clear();
    QTreeWidgetItem* current = nullptr;
    for (int b = 0; b < int(checks_.size()); ++b) {
        const BookCheck& check = checks_[size_t(b)];
        const int n = int(check.findings.size());
        auto* book = new QTreeWidgetItem(list_);
        book->setText(
            0, n == 0 ? QStringLiteral("《%1》：没有发现问题").arg(QFileInfo(check.book).fileName())
                      : QStringLiteral("《%1》：%2 处可能有误")
                            .arg(QFileInfo(check.book).fileName())
                            .arg(n));
        book->setFirstColumnSpanned(true);
        book->setData(0, PlaceRole, QPoint(b, -1));
        for (int i = 0; i < n; ++i) {
            const ChapterFinding& f = check.findings[size_t(i)];
            auto* row = new QTreeWidgetItem(book);
            row->setText(0, ChapterFixer::kindText(f.kind));
            row->setText(1, ChapterFixer::readableName(check.chapters[size_t(f.entry)].name));
            row->setText(2, f.explanation);
            row->setToolTip(2, f.explanation);
            row->setData(0, PlaceRole, QPoint(b, i));
            // The same finding index in the same book is reselected. If that book now has fewer
            // findings, its last one is chosen instead: a kept index of 3 in a book now holding 2
            // selects row 1. A kept book row matches nothing.
            if (b == keep.book && (i == keep.finding || (i == n - 1 && keep.finding >= n)))
                current = row;
        }
        book->setExpanded(true);
    }
    list_->resizeColumnToContents(0);
    list_->resizeColumnToContents(1);
    // With no match the list has no current row after clear().
    if (current)
        list_->setCurrentItem(current);
    // Called directly so the button follows the new list even when no row was made current.
    currentChanged();
    Q_EMIT checked(findingCount());
}

void ChapterCheckPanel::currentChanged()
{
    const Place at = placeOf(list_->currentItem());
    // A book row or no selection gives None, and the button is disabled.
    const ChapterFix fix = at.finding >= 0
                               ? checks_[size_t(at.book)].findings[size_t(at.finding)].fix
                               : ChapterFix::None;
    fix_->setEnabled(fix != ChapterFix::None);
    fix_->setText(fix == ChapterFix::None ? QStringLiteral("修正") : ChapterFixer::fixLabel(fix));
}

void ChapterCheckPanel::openCurrent()
{
    const Place at = placeOf(list_->currentItem());
    // Book rows do nothing.
    if (at.finding < 0)
        return;
    const BookCheck& check = checks_[size_t(at.book)];
    fixer_.openChapter(check, check.findings[size_t(at.finding)].entry);
    Q_EMIT chapterOpened();
}

void ChapterCheckPanel::fixCurrent()
{
    const Place at = placeOf(list_->currentItem());
    if (at.finding < 0)
        return;
    BookCheck& check = checks_[size_t(at.book)];
    // Taken by value, so it does not refer into check.findings, which is replaced further down.
    const ChapterFinding finding = check.findings[size_t(at.finding)];
    // Split cuts at the caret's paragraph (-1 when there is no callback). SplitAtLine always
    // passes -1. Any other fix does nothing and gives false.
    const bool done = finding.fix == ChapterFix::MergeIntoPrevious ? fixer_.merge(check, finding)
                      : finding.fix == ChapterFix::Split
                          ? fixer_.split(check, finding, caretParagraph_ ? caretParagraph_() : -1)
                      : finding.fix == ChapterFix::SplitAtLine ? fixer_.split(check, finding, -1)
                                                               : false;
    // After a fix, or when the book changed under the list, the list follows
    // the book as it is now.
    std::optional<BookCheck> now = ChapterFixer::checkBook(check.book);
    // When nothing was done and the chapter names are unchanged, the list and its selection are
    // left untouched.
    if (!done && now && namesOf(*now) == namesOf(check))
        return;
    // A book that can no longer be checked keeps its row, with no findings.
    if (now)
        check = std::move(*now);
    else
        check.findings.clear();
    fill();
}

void ChapterCheckPanel::recheck()
{
    // Every listed book is checked again; books that fail to check lose their findings but stay
    // listed.
    for (BookCheck& check : checks_) {
        std::optional<BookCheck> now = ChapterFixer::checkBook(check.book);
        if (now)
            check = std::move(*now);
        else
            check.findings.clear();
    }
    fill();
}

} // namespace lumora
