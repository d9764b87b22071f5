/*
 * Runs a text search over the open book or the whole library on a background engine and lists its
 * hits while they arrive. Typing cancels the search under way and restarts a single-shot pause
 * timer. When the timer fires, or the scope or the exact box changes, startSearch empties the
 * hits, records the query and starts the engine. Each batch from hitsFound is appended to hits_,
 * and HitModel::sync turns that growth into inserted rows; the model reads the bar's own list by
 * reference. Choosing a row, Enter or F3 sets current_ and emits hitChosen, and finish writes the
 * count into the status label.
 */
#include "frame/widgets/SearchBar.h"

#include "frame/ReadingStatus.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace lumora {

namespace {

// Column order of the hit list; ColumnCount is the number of columns and bounds the header titles.
enum Column { BookColumn, ChapterColumn, ContextColumn, ColumnCount };

} // namespace

// The hits as rows of book, chapter and context. The texts are made when a
// row is drawn, so that thousands of hits cost the list nothing up front.
class SearchBar::HitModel final : public QAbstractTableModel {
public:
    // Keeps a reference to the bar's hit list, so that list must outlive the model; new hits stay
    // unseen until sync counts them.
    explicit HitModel(const QList<SearchHit>& hits, QObject* parent)
        : QAbstractTableModel(parent), hits_(hits)
    {}

    int rowCount(const QModelIndex& parent) const override
    {
        // Counts shown_, the rows the view has been told of, not hits_.size(): hits appended
        // before a sync do not appear yet.
        return parent.isValid() ? 0 : int(shown_);
    }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : ColumnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Rows past shown_ are refused even when hits_ already holds them.
        if (!index.isValid() || index.row() >= shown_)
            return {};
        const SearchHit& hit = hits_[index.row()];
        // The tooltip is the hit's full page path.
        if (role == Qt::ToolTipRole)
            return hit.page;
        if (role != Qt::DisplayRole)
            return {};
        // For "A/B/C" the book column shows "A" (section 0..0) and the chapter column "C" (the
        // last section); a path without a slash is a one-page book, and its chapter column stays
        // empty.
        const bool singlePage = !hit.page.contains(u'/');
        switch (index.column()) {
        case BookColumn:
            return shown(readableChapterName(hit.page.section(u'/', 0, 0)));
        case ChapterColumn:
            return singlePage ? QString() : shown(readableChapterName(hit.page.section(u'/', -1)));
        default:
            return shown(hit.context);
        }
    }
    void setDisplay(std::function<QString(const QString&)> display)
    {
        display_ = std::move(display);
        // Every shown row is redrawn because all three columns pass through the display function;
        // with no rows nothing is emitted, since row shown_ - 1 would be -1.
        if (shown_ > 0)
            Q_EMIT dataChanged(index(0, 0), index(int(shown_ - 1), ColumnCount - 1));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        // Indexed by Column, so the order must match the enum.
        static const char16_t* const titles[] = {u"书名", u"章节", u"上下文"};
        return section >= 0 && section < ColumnCount ? QString::fromUtf16(titles[section])
                                                     : QVariant();
    }
    // The hit list grew or was emptied.
    void sync()
    {
        const qsizetype now = hits_.size();
        // A shrink or emptying resets the whole model, for example shown_ 40 to 0 after
        // startSearch clears the hits; growth from 40 to 55 inserts rows 40..54 instead, so the
        // view keeps its scroll and selection.
        if (now < shown_ || now == 0) {
            beginResetModel();
            shown_ = now;
            endResetModel();
            return;
        }
        if (now == shown_)
            return;
        beginInsertRows({}, int(shown_), int(now - 1));
        shown_ = now;
        endInsertRows();
    }

private:
    // Passes the text through display_ when one is set; otherwise the text is returned as it is.
    QString shown(const QString& text) const { return display_ ? display_(text) : text; }

    const QList<SearchHit>& hits_;
    qsizetype shown_ = 0;
    std::function<QString(const QString&)> display_;
};

void SearchBar::setTextDisplay(std::function<QString(const QString&)> display)
{
    model_->setDisplay(std::move(display));
}

QString SearchBar::searchingText()
{
    return QStringLiteral("正在搜索…");
}

QString SearchBar::noHitText()
{
    return QStringLiteral("没有找到");
}

QString SearchBar::hitCountText(int hits)
{
    return QStringLiteral("共 %1 处").arg(hits);
}

SearchBar::SearchBar(const QString& libraryRoot, const QString& cacheFolder, QWidget* parent)
    : QWidget(parent), libraryRoot_(libraryRoot),
      engine_(libraryRoot, cacheFolder, BackgroundSearch::quietPageReader())
{
    // The constructor builds the field, scope, exact box, status and list, wires them, and leaves
    // the bar hidden until openBar.
    setObjectName(QStringLiteral("searchBar"));
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(QStringLiteral("查找文字"));
    field_->setClearButtonEnabled(true);
    scope_ = new QComboBox(this);
    scope_->addItem(QStringLiteral("本书"));
    scope_->addItem(QStringLiteral("全部书籍"));
    exact_ = new QCheckBox(QStringLiteral("精确匹配"), this);
    exact_->setToolTip(QStringLiteral("区分大小写和全角半角，不跨行查找"));
    status_ = new QLabel(this);
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("×"));
    close->setToolTip(QStringLiteral("关闭查找 (Esc)"));
    close->setAutoRaise(true);
    model_ = new HitModel(hits_, this);
    results_ = new QTreeView(this);
    results_->setModel(model_);
    results_->setRootIsDecorated(false);
    results_->setUniformRowHeights(true);
    results_->setAllColumnsShowFocus(true);
    results_->header()->setStretchLastSection(true);
    results_->setColumnWidth(BookColumn, 120);
    results_->setColumnWidth(ChapterColumn, 200);
    results_->setMaximumHeight(220);

    auto* line = new QHBoxLayout;
    line->addWidget(field_, 1);
    line->addWidget(scope_);
    line->addWidget(exact_);
    line->addWidget(status_);
    line->addWidget(close);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->addLayout(line);
    column->addWidget(results_);

    // Every keystroke restarts this single-shot timer, so a search begins PauseMillis after the
    // last key.
    pause_.setSingleShot(true);
    pause_.setInterval(PauseMillis);
    connect(&pause_, &QTimer::timeout, this, &SearchBar::startSearch);
    connect(field_, &QLineEdit::textChanged, this, &SearchBar::textEdited);
    connect(field_, &QLineEdit::returnPressed, this, &SearchBar::enterPressed);
    // Changing the scope or the exact box searches at once, with no pause.
    connect(scope_, &QComboBox::currentIndexChanged, this, &SearchBar::startSearch);
    connect(exact_, &QCheckBox::toggled, this, &SearchBar::startSearch);
    connect(close, &QToolButton::clicked, this, &SearchBar::closeBar);
    // Both activation (Enter or double-click) and a single click choose the row.
    connect(results_, &QTreeView::activated, this,
            [this](const QModelIndex& index) { choose(index.row()); });
    connect(results_, &QTreeView::clicked, this,
            [this](const QModelIndex& index) { choose(index.row()); });
    connect(&engine_, &BackgroundSearch::hitsFound, this, &SearchBar::addHits);
    connect(&engine_, &BackgroundSearch::finished, this, &SearchBar::finish);
    // Each focusable child gets the filter, so Esc is caught wherever the focus is in the bar.
    field_->installEventFilter(this);
    results_->installEventFilter(this);
    scope_->installEventFilter(this);
    exact_->installEventFilter(this);
    hide();
}

SearchBar::~SearchBar()
{
    // The hits die with the members, before QWidget hides and deletes the
    // children: the list must not lay out its rows from them on the way.
    results_->setModel(nullptr);
}

bool SearchBar::eventFilter(QObject* watched, QEvent* event)
{
    // Esc belongs to the bar while it has the focus, not to the window's
    // full-screen key.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                closeBar();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SearchBar::openBar()
{
    show();
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
}

void SearchBar::closeBar()
{
    pause_.stop();
    engine_.cancel();
    // The status is kept only while it still describes the hits held for F3: there are hits and
    // the field still holds their query.
    if (hits_.isEmpty() || query_ != field_->text())
        status_->clear();
    hide();
    Q_EMIT closed();
}

QString SearchBar::scopeFolder() const
{
    // Falls back to the library root when the scope is the whole library, no provider is set, or
    // the provider gives an empty folder.
    if (scope_->currentIndex() == ThisBook && currentBook_) {
        const QString book = currentBook_();
        if (!book.isEmpty())
            return book;
    }
    return libraryRoot_;
}

void SearchBar::textEdited()
{
    // The search under way is for text that is gone: stop it now, start
    // again once the typing pauses.
    engine_.cancel();
    pause_.start();
}

void SearchBar::startSearch()
{
    pause_.stop();
    // The list empties before the new search, and current_ of -1 makes the next goToNext pick hit
    // 0.
    hits_.clear();
    model_->sync();
    current_ = -1;
    query_ = field_->text();
    // An empty field searches nothing; it stops any search under way and clears the status.
    if (query_.isEmpty()) {
        engine_.cancel();
        status_->clear();
        return;
    }
    // Runs before the engine starts, so what beforeSearch_ saves is seen by the search.
    if (beforeSearch_)
        beforeSearch_();
    status_->setText(searchingText());
    engine_.start(scopeFolder(), query_, exact_->isChecked() ? MatchMode::Exact : MatchMode::Loose);
}

void SearchBar::enterPressed()
{
    // Enter for text not yet searched (pause pending or field changed) searches now and marks the
    // first hit to be chosen when it arrives.
    if (pause_.isActive() || query_ != field_->text()) {
        chooseFirst_ = true;
        startSearch();
        return;
    }
    if (hits_.isEmpty()) {
        // No hits yet: the first one is chosen later only if the engine is still running; a search
        // that ended empty leaves nothing to wait for.
        chooseFirst_ = engine_.isRunning();
        return;
    }
    goToNext();
}

void SearchBar::addHits(int, const QList<SearchHit>& hits)
{
    // The search id is ignored; hits are appended in arrival order.
    hits_ += hits;
    model_->sync();
    if (chooseFirst_) {
        // Cleared before choosing, so only the first batch after Enter picks a hit.
        chooseFirst_ = false;
        choose(0);
    }
}

void SearchBar::finish(int, int total)
{
    // A search that ends with no hits must not leave a pending choice for a later one.
    chooseFirst_ = false;
    status_->setText(total > 0 ? hitCountText(total) : noHitText());
    Q_EMIT searchFinished(total);
}

void SearchBar::choose(int index)
{
    // Out-of-range indexes, including -1 and any index on an empty list, do nothing.
    if (index < 0 || index >= hits_.size())
        return;
    current_ = index;
    const QModelIndex row = model_->index(index, 0);
    {
        const QSignalBlocker quiet(results_);
        results_->setCurrentIndex(row);
    }
    results_->scrollTo(row);
    Q_EMIT hitChosen(hits_[index], hits_[index].length);
}

bool SearchBar::goToNext()
{
    if (hits_.isEmpty())
        return false;
    // Wraps forward: with 3 hits, current_ 2 goes to 0, and current_ -1 goes to 0.
    choose(current_ + 1 < hits_.size() ? current_ + 1 : 0);
    return true;
}

bool SearchBar::goToPrevious()
{
    if (hits_.isEmpty())
        return false;
    // Wraps backward: with 3 hits, current_ 0 or -1 goes to 2.
    choose(current_ > 0 ? current_ - 1 : int(hits_.size()) - 1);
    return true;
}

} // namespace lumora
