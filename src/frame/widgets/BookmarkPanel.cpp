/*
 * A dock listing bookmarks under one heading row per book, covering either the open book or the
 * whole library as chosen in the combo box. fill rebuilds the list from Bookmarks each time the
 * panel is shown, when the scope changes, after an open that did not take, after a delete and
 * after a note is edited. refreshSoon folds any number of requests into one deferred refresh.
 * Opening, removing and note editing go through BookmarkActions; the bookmark id stored on each
 * row decides what is current and whether the buttons are enabled. The panel registers as a
 * library tree observer for its whole lifetime.
 */
#include "frame/widgets/BookmarkPanel.h"

#include "frame/widgets/SidePanel.h"
#include "library/Bookmarks.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace lumora {

namespace {

// Each bookmark row carries its id, as a string, in the chapter column; heading rows and the
// empty-list row carry none, so currentId is null for them.
constexpr int IdRole = Qt::UserRole;
constexpr int PreferredWidth = 560;

// The order must match the header titles given to newSidePanelList.
enum Column { ChapterColumn, TextColumn, NoteColumn, TimeColumn };

} // namespace

BookmarkPanel::BookmarkPanel(LibraryTreeModel& tree, BookmarkActions& actions, Bookmarks& bookmarks,
                             QWidget* parent)
    : QDockWidget(QStringLiteral("书签"), parent), tree_(tree), actions_(actions),
      bookmarks_(bookmarks)
{
    QWidget* body = startSidePanel(this, QStringLiteral("bookmarkPanel"));
    // Index 0 is the open book and index 1 the whole library, which is what scope() and setScope
    // rely on.
    scope_ = new QComboBox(body);
    scope_->addItem(QStringLiteral("本书的书签"));
    scope_->addItem(QStringLiteral("书籍库中的全部书签"));
    list_ = newSidePanelList(body, {QStringLiteral("章节"), QStringLiteral("文字"),
                                    QStringLiteral("笔记"), QStringLiteral("时间")});
    list_->setColumnWidth(ChapterColumn, 130);
    list_->setColumnWidth(TextColumn, 170);
    list_->setColumnWidth(NoteColumn, 110);
    delete_ = new QPushButton(QStringLiteral("删除"), body);
    note_ = new QPushButton(QStringLiteral("编辑笔记"), body);
    layOutSidePanel(this, body, scope_, list_, {note_, delete_});

    connect(scope_, &QComboBox::currentIndexChanged, this, [this] { fill(); });
    connect(list_, &QTreeWidget::itemClicked, this, [this] { openCurrent(); });
    connect(list_, &QTreeWidget::itemActivated, this, [this] { openCurrent(); });
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] { currentChanged(); });
    connect(delete_, &QPushButton::clicked, this, &BookmarkPanel::deleteCurrent);
    connect(note_, &QPushButton::clicked, this, &BookmarkPanel::editCurrentNote);
    tree_.addObserver(this);
    // Nothing is current yet, so both buttons start disabled.
    currentChanged();
}

BookmarkPanel::~BookmarkPanel()
{
    tree_.removeObserver(this);
}

QString BookmarkPanel::emptyText(Scope scope)
{
    return scope == Scope::Book ? QStringLiteral("这本书还没有书签（Ctrl+D 添加）")
                                : QStringLiteral("书籍库中还没有书签");
}

BookmarkPanel::Scope BookmarkPanel::scope() const
{
    return scope_->currentIndex() == 1 ? Scope::Library : Scope::Book;
}

void BookmarkPanel::setScope(Scope scope)
{
    scope_->setCurrentIndex(scope == Scope::Library ? 1 : 0);
}

void BookmarkPanel::refreshSoon()
{
    // Repeated calls made before the event loop runs again lead to a single refresh.
    if (refreshPending_)
        return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshPending_ = false;
        refresh();
    });
}

void BookmarkPanel::refresh()
{
    // The marks are always passed on through showMarks, but the list itself is only rebuilt while
    // visible; showEvent rebuilds it on showing.
    actions_.showMarks();
    if (isVisible())
        fill();
}

void BookmarkPanel::fill()
{
    // The current mark is remembered so that it stays selected across the rebuild.
    const QUuid keep = currentId();
    list_->clear();
    const QString book = actions_.openBook();
    std::vector<Bookmark> marks;
    // In book scope with no open book, the list stays empty and only the empty-list text is shown.
    if (scope() == Scope::Library)
        marks = bookmarks_.list();
    else if (!book.isEmpty())
        marks = bookmarks_.list(book);
    QTreeWidgetItem* bookItem = nullptr;
    QString bookName;
    for (const Bookmark& m : marks) {
        // The book is the first segment of the page path. A new heading starts whenever that name
        // changes from the previous mark, so marks of one book are grouped only where they come
        // one after another.
        const QString name = m.page.section(u'/', 0, 0);
        if (!bookItem || name != bookName) {
            bookName = name;
            bookItem = new QTreeWidgetItem(list_, {name});
            // Heading rows are enabled but cannot be selected, so they never become current.
            bookItem->setFlags(Qt::ItemIsEnabled);
            bookItem->setExpanded(true);
        }
        auto* row = new QTreeWidgetItem(
            bookItem, {m.chapter, m.text, m.note,
                       m.created.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))});
        row->setData(ChapterColumn, IdRole, m.id.toString());
        row->setToolTip(TextColumn, m.text);
        row->setToolTip(NoteColumn, m.note);
    }
    if (marks.empty()) {
        auto* none = new QTreeWidgetItem(list_, {emptyText(scope())});
        // Without any flags the empty-list row can never be current.
        none->setFlags(Qt::NoItemFlags);
        none->setFirstColumnSpanned(true);
    }
    list_->expandAll();
    // A fallback of -1 means that if the kept mark is gone, no other row is selected.
    selectId(keep, -1);
    currentChanged();
}

void BookmarkPanel::selectId(const QUuid& id, int fallbackRow)
{
    QTreeWidgetItem* found = nullptr;
    QList<QTreeWidgetItem*> rows;
    for (int b = 0; b < list_->topLevelItemCount(); ++b) {
        QTreeWidgetItem* bookItem = list_->topLevelItem(b);
        for (int r = 0; r < bookItem->childCount(); ++r) {
            QTreeWidgetItem* row = bookItem->child(r);
            rows << row;
            if (!id.isNull() && QUuid(row->data(ChapterColumn, IdRole).toString()) == id)
                found = row;
        }
    }
    // The fallback is a flat row index clamped to the last row; for example, after deleting the
    // last of 5 marks, row 4 becomes min(4, 3) = 3, the new last.
    if (!found && fallbackRow >= 0 && !rows.isEmpty())
        found = rows.value(std::min<int>(fallbackRow, int(rows.size()) - 1));
    if (found) {
        // Selecting is not opening: only a click or Enter opens.
        const QSignalBlocker quiet(list_);
        list_->setCurrentItem(found);
    }
}

QUuid BookmarkPanel::currentId() const
{
    const QTreeWidgetItem* item = list_->currentItem();
    return item ? QUuid(item->data(ChapterColumn, IdRole).toString()) : QUuid();
}

void BookmarkPanel::currentChanged()
{
    const bool chosen = !currentId().isNull();
    delete_->setEnabled(chosen);
    note_->setEnabled(chosen);
}

void BookmarkPanel::openCurrent()
{
    const QUuid id = currentId();
    if (id.isNull())
        return;
    if (actions_.open(id))
        Q_EMIT bookmarkOpened();
    else
        fill(); // its chapter is gone, or the page stayed: the list as it is now
}

void BookmarkPanel::deleteCurrent()
{
    const QUuid id = currentId();
    if (id.isNull())
        return;
    // The row that takes its place stays selected, so that Delete can go on.
    int row = 0;
    bool seen = false;
    for (int b = 0; b < list_->topLevelItemCount() && !seen; ++b) {
        QTreeWidgetItem* bookItem = list_->topLevelItem(b);
        for (int r = 0; r < bookItem->childCount() && !seen; ++r) {
            seen = bookItem->child(r) == list_->currentItem();
            row += seen ? 0 : 1;
        }
    }
    actions_.remove(id);
    fill();
    // The null id makes the remembered position decide what is selected.
    selectId(QUuid(), row);
    currentChanged();
}

void BookmarkPanel::editCurrentNote()
{
    const QUuid id = currentId();
    // The list is only rebuilt when editNote reports that the note was changed.
    if (!id.isNull() && actions_.editNote(id))
        fill();
}

void BookmarkPanel::showEvent(QShowEvent* event)
{
    QDockWidget::showEvent(event);
    fill();
    auto* window = qobject_cast<QMainWindow*>(parentWidget());
    // The width is set only once, and only while docked in a main window.
    if (sized_ || !window || isFloating())
        return;
    sized_ = true;
    // Deferred until after the show event has been handled, then the dock is widened to 560
    // pixels.
    QTimer::singleShot(
        0, this, [this, window] { window->resizeDocks({this}, {PreferredWidth}, Qt::Horizontal); });
}

} // namespace lumora
