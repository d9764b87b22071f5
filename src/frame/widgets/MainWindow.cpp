#include "frame/widgets/MainWindow.h"

#include "frame/ChapterSwitcher.h"
#include "frame/Commands.h"
#include "frame/OpenRequest.h"
#include "frame/widgets/ChapterCheckPanel.h"
#include "frame/widgets/FullScreen.h"
#include "frame/widgets/ItemNameDialog.h"
#include "frame/widgets/LibraryCommands.h"
#include "frame/widgets/LockKeyIndicators.h"
#include "frame/widgets/ReadingSession.h"
#include "frame/widgets/SearchBar.h"
#include "frame/widgets/ToolbarIcons.h"
#include "library/ItemLookup.h"
#include "library/LibraryTreeModel.h"
#include "library/widgets/ImportNovelDialog.h"
#include "library/widgets/LibraryTreeView.h"
#include "page/PageHistory.h"
#include "page/widgets/PageView.h"
#include "settings/ReaderContext.h"
#include "update/UpdateCheck.h"
#include "update/widgets/BookPackDialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace lumora {

namespace {

constexpr int TreeWidth = 80;
constexpr int ViewWidth = 500;

// Commands the page view handles itself when it is the active pane.
bool isViewCommand(int command)
{
    using namespace cmd;
    switch (command) {
    case FullScreen:
    case Colours:
    case Bold:
    case FontDialog:
    case NextBackground:
    case PrevBackground:
    case Preset:
    case RandomBars:
    case RandomLines:
    case SelectAll:
    case Copy:
    case Cut:
    case Paste:
    case ExtendUp:
    case ExtendDown:
    case ExtendLeft:
    case ExtendRight:
    case Undo:
    case Redo:
        return true;
    default:
        return false;
    }
}

} // namespace

QString MainWindow::windowBanner()
{
    return ChapterSwitcher::productBanner();
}

MainWindow::MainWindow(ReaderContext& context, QWidget* parent)
    : QMainWindow(parent), context_(context)
{
    setWindowIcon(lumora::windowIcon());
    buildClientArea();
    buildToolBar();
    buildStatusBar();
    buildAccelerators();
    session_ = new ReadingSession(*this, context_.appDir());
    setAcceptDrops(true);
    connect(qApp, &QApplication::focusChanged, this, &MainWindow::focusChanged);
}

MainWindow::~MainWindow()
{
    // Hiding the window below reports a focus change to a frame that is
    // already half gone.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    if (updateCheck_) {
        // Never leave the thread running behind a window that closed
        // without the close sequence (tests, failed start-up).
        updateCheck_->requestStop();
        updateCheck_->wait();
    }
    // The switcher, the library commands and the tree's adapter refer to the
    // library model: they go first.
    delete bookPacks_;
    delete checkPanel_;
    delete commands_;
    delete session_;
    switcher_.reset();
    tree_->setLibrary(nullptr);
}

void MainWindow::buildClientArea()
{
    splitter_ = new QSplitter(Qt::Horizontal, this);
    tree_ = new LibraryTreeView(splitter_);
    // The page view's pane: the search bar, when open, above the page.
    auto* pane = new QWidget(splitter_);
    view_ = new PageView(context_, pane);
    splitter_->addWidget(tree_);
    splitter_->addWidget(pane);
    splitter_->setChildrenCollapsible(false);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({TreeWidth, ViewWidth});
    setCentralWidget(splitter_);

    connect(view_, &PageView::enterFullScreenRequested, this, &MainWindow::enterFullScreen);
    connect(view_, &PageView::leaveFullScreenRequested, this, &MainWindow::leaveFullScreen);
    connect(view_, &PageView::closeRequested, this, &QWidget::close, Qt::QueuedConnection);
    connect(view_, &PageView::treeActivationRequested, this, [this] { activatePageView(false); });

    libraryRoot_ = context_.libraryRoot();
    // A folder that cannot be made leaves a tree with the root alone.
    QDir().mkpath(libraryRoot_);
    library_ = std::make_unique<LibraryTreeModel>();
    switcher_ = std::make_unique<ChapterSwitcher>(*library_, *view_);
    switcher_->setTitleHandler([this](const QString& title) { setWindowTitle(title); });
    library_->loadLibrary(libraryRoot_);
    tree_->setLibrary(library_.get());
    connect(view_, &PageView::nextPageRequested, this, [this] { switcher_->nextChapter(); });
    connect(view_, &PageView::previousPageRequested, this,
            [this] { switcher_->previousChapter(); });
    connect(view_, &PageView::pageModifiedChanged, this, [this] {
        if (switcher_)
            switcher_->refreshTitle();
    });

    buildSearchBar(pane);

    commands_ = new LibraryCommands(*library_, *switcher_, *view_, this);
    buildChapterCheck();
    connect(tree_, &LibraryTreeView::contextMenuRequested, commands_, &LibraryCommands::showMenu);

    updateCheck_ = std::make_unique<UpdateCheckThread>(updateCheckSetupFromSettings(context_));
    updateCheck_->start();
    // A closing window does not wait for a slow server: the transfer is
    // abandoned and a self-update under way leaves the program as it was.
    waitForUpdateCheck_ = [this] {
        updateCheck_->requestStop();
        updateCheck_->wait();
    };
}

QAction* MainWindow::makeAction(int command, const QString& label)
{
    auto* a = new QAction(toolbarIcon(command), label, this);
    a->setToolTip(label);
    connect(a, &QAction::triggered, this, [this, command] { onCommand(command); });
    actions_.insert(command, a);
    return a;
}

void MainWindow::buildToolBar()
{
    using namespace cmd;
    toolbar_ = new QToolBar(QStringLiteral("工具栏"), this);
    toolbar_->setObjectName(QStringLiteral("toolbar"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setIconSize(QSize(48, 48));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setContextMenuPolicy(Qt::PreventContextMenu);
    const std::pair<int, const char16_t*> slots[] = {
        {NewFolder, u"新建目录"},
        {NewArticle, u"新建文章"},
        {Save, u"保存"},
        {Bold, u"粗体"},
        {FontDialog, u"字体"},
        {0, nullptr},
        {Colours, u"配色"},
        {RandomBars, u"换竖边"},
        {RandomLines, u"换横线"},
        {NextBackground, u"下一个背景"},
        {PrevBackground, u"上一个背景"},
        {FullScreen, u"全屏"},
        {ReadingMode, u"阅读模式"},
        {PrevChapter, u"上一页"},
        {NextChapter, u"下一页"},
        {0, nullptr},
        {Preset, u"设置"},
        {BookPacks, u"roda"},
        {Exit, u"退出"},
    };
    for (const auto& [command, label] : slots) {
        if (!label) {
            toolbar_->addSeparator();
            continue;
        }
        toolbar_->addAction(makeAction(command, QString::fromUtf16(label)));
        if (auto* button =
                qobject_cast<QToolButton*>(toolbar_->widgetForAction(actions_[command]))) {
            button->setMinimumWidth(40);
            button->setMaximumWidth(80);
            button->setFocusPolicy(Qt::NoFocus);
        }
    }
    addToolBar(Qt::TopToolBarArea, toolbar_);

    // The button stays down while the page is in reading mode.
    QAction* reading = actions_[ReadingMode];
    reading->setCheckable(true);
    const auto showMode = [reading](bool on) {
        reading->setChecked(on);
        reading->setToolTip(on ? QStringLiteral("阅读模式：开（按键不改动文字）")
                               : QStringLiteral("阅读模式：关（可以编辑）"));
    };
    showMode(view_->readingMode());
    connect(view_, &PageView::readingModeChanged, this, showMode);
}

void MainWindow::buildChapterCheck()
{
    checkPanel_ = new ChapterCheckPanel(
        *library_, *switcher_,
        [this] {
            const ParagraphRange caret = caretParagraph(view_->page());
            return caret.end > caret.first ? caret.first : -1;
        },
        this);
    checkPanel_->hide();
    addDockWidget(Qt::RightDockWidgetArea, checkPanel_);
    connect(checkPanel_, &ChapterCheckPanel::checked, this, [this](int findings) {
        // The check of files handed over keeps the note of those it did not take.
        QString line = ChapterFixer::summaryLine(findings);
        if (!ignoredNote_.isEmpty())
            line += QStringLiteral("；") + std::exchange(ignoredNote_, QString());
        statusBar()->showMessage(line);
    });
    connect(commands_, &LibraryCommands::booksImported, checkPanel_,
            &ChapterCheckPanel::checkImported);
    connect(commands_, &LibraryCommands::checkChaptersRequested, checkPanel_,
            &ChapterCheckPanel::checkSelected);
}

void MainWindow::buildStatusBar()
{
    statusBar()->showMessage(QStringLiteral("就绪"));
    indicators_ = new LockKeyIndicators(statusBar());
    statusBar()->addPermanentWidget(indicators_);
}

void MainWindow::buildAccelerators()
{
    using namespace cmd;
    const std::pair<QKeySequence, int> keys[] = {
        {QKeySequence(Qt::Key_PageDown), NextChapter},
        {QKeySequence(Qt::Key_PageUp), PrevChapter},
        {QKeySequence(Qt::Key_Escape), LeaveFullScreen},
        {QKeySequence(Qt::CTRL | Qt::Key_S), Save},
        {QKeySequence(Qt::CTRL | Qt::Key_C), Copy},
        {QKeySequence(Qt::CTRL | Qt::Key_X), Cut},
        {QKeySequence(Qt::CTRL | Qt::Key_V), Paste},
        {QKeySequence(Qt::CTRL | Qt::Key_A), SelectAll},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), Undo},
        {QKeySequence(Qt::CTRL | Qt::Key_Y), Redo},
        {QKeySequence(Qt::CTRL | Qt::Key_F), Find},
        {QKeySequence(Qt::Key_F3), FindNext},
        {QKeySequence(Qt::SHIFT | Qt::Key_F3), FindPrevious},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), Redo},
        {QKeySequence(Qt::SHIFT | Qt::Key_Up), ExtendUp},
        {QKeySequence(Qt::SHIFT | Qt::Key_Down), ExtendDown},
        {QKeySequence(Qt::SHIFT | Qt::Key_Left), ExtendLeft},
        {QKeySequence(Qt::SHIFT | Qt::Key_Right), ExtendRight},
        {QKeySequence(Qt::CTRL | Qt::Key_Down), CtrlDown},
        {QKeySequence(Qt::CTRL | Qt::Key_Up), CtrlUp},
        {QKeySequence(Qt::CTRL | Qt::Key_Left), CtrlLeft},
        {QKeySequence(Qt::CTRL | Qt::Key_Right), CtrlRight},
    };
    for (const auto& [sequence, command] : keys) {
        auto* a = new QAction(this);
        a->setShortcut(sequence);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [this, command = command] { onCommand(command); });
        addAction(a);
    }
}

void MainWindow::initialUpdate(bool show)
{
    // Lay the window out at its maximised size first, so that the page view
    // fits its page width to the real client area.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    if (layout())
        layout()->activate();
    splitter_->setSizes({TreeWidth, std::max(ViewWidth, splitter_->width() - TreeWidth)});
    layOutPagePane();
    view_->initialUpdate();
    setWindowTitle(windowBanner());
    // The window as the reader left it; the first start keeps the
    // maximised window.
    const bool restored = session_->restoreWindow();
    if (restored && layout()) {
        layout()->activate();
        layOutPagePane();
    }
    session_->restoreLibrary();
    if (show && restored)
        this->show();
    else if (show)
        showMaximized();
}

// ---- search and the reader's place ------------------------------------------

void MainWindow::buildSearchBar(QWidget* pane)
{
    searchBar_ = new SearchBar(libraryRoot_, context_.searchCachePath(), pane);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(searchBar_);
    column->addWidget(view_, 1);
    searchBar_->setBookProvider([this] { return openBook(); });
    // The search reads the files: what is on screen must be in them.
    searchBar_->setBeforeSearch([this] { saveOpenPage(); });
    connect(searchBar_, &SearchBar::hitChosen, this, &MainWindow::showSearchHit);
    connect(searchBar_, &SearchBar::closed, this, [this] {
        if (view_->hasPage())
            activatePageView(true);
    });
}

void MainWindow::layOutPagePane()
{
    // A hidden window lays out its nested panes only when shown; the page
    // view must know its real width before it fits the page to it.
    if (QLayout* column = view_->parentWidget()->layout())
        column->activate();
}

QString MainWindow::openBook() const
{
    if (!switcher_->isPageOpen())
        return {};
    const QString page = switcher_->currentFilePath();
    const QString relative = page.mid(libraryRoot_.size() + 1);
    return libraryRoot_ + u'/' + relative.section(u'/', 0, 0);
}

void MainWindow::showSearchHit(const SearchHit& hit, qsizetype length)
{
    const QString path = libraryRoot_ + u'/' + hit.page;
    if (QDir::cleanPath(view_->openPagePath()) != QDir::cleanPath(path)) {
        LibraryItem* item = findLibraryItem(*library_, path);
        if (!item || !item->isPage()) {
            statusBar()->showMessage(QStringLiteral("这一章已不在书库中"), 5000);
            return;
        }
        library_->selectItem(item);
        // The open page could not be saved: it stays, and so does the reader.
        if (QDir::cleanPath(view_->openPagePath()) != QDir::cleanPath(path))
            return;
    }
    if (!view_->showTextRange(hit.offset, length))
        statusBar()->showMessage(QStringLiteral("这一章已改动，找到的文字不在原处"), 5000);
}

ReadingPlaces& MainWindow::places() const
{
    return session_->places();
}

QLabel* MainWindow::placeLabel() const
{
    return session_->placeLabel();
}

// ---- routing ----------------------------------------------------------------

void MainWindow::focusChanged(QWidget*, QWidget* now)
{
    if (!now)
        return;
    if (now == view_ || view_->isAncestorOf(now))
        viewActive_ = true;
    else if (now == tree_ || tree_->isAncestorOf(now))
        viewActive_ = false;
}

void MainWindow::activatePageView(bool view)
{
    viewActive_ = view;
    if (view)
        view_->setFocus(Qt::OtherFocusReason);
    else
        tree_->setFocus(Qt::OtherFocusReason);
}

bool MainWindow::routeToPageView(int command)
{
    using namespace cmd;
    switch (command) {
    case FullScreen:
    case Colours:
    case Bold:
    case FontDialog:
    case RandomBars:
    case RandomLines:
        // Page commands mean nothing without a page.
        if (view_->hasPage())
            view_->handleCommand(command);
        return true;
    case NextBackground:
    case PrevBackground:
    case Preset:
    case ReadingMode:
        view_->handleCommand(command);
        return true;
    default:
        return false;
    }
}

void MainWindow::onCommand(int command)
{
    using namespace cmd;
    if (viewActive_ && isViewCommand(command)) {
        view_->handleCommand(command);
        return;
    }
    if (routeToPageView(command))
        return;
    switch (command) {
    case Save:
        saveOpenPage();
        break;
    case NextChapter:
        switcher_->nextChapter();
        break;
    case PrevChapter:
        switcher_->previousChapter();
        break;
    case LeaveFullScreen:
        view_->clearFullScreenFlag();
        leaveFullScreen();
        break;
    case Exit:
        close();
        break;
    case NewFolder:
    case NewArticle:
        commands_->run(command);
        break;
    case BookPacks:
        if (!bookPacks_)
            bookPacks_ = new BookPackDialog(context_, this);
        bookPacks_->activate();
        break;
    case Find:
        searchBar_->openBar();
        break;
    case FindNext:
    case FindPrevious:
        // Without hits the keys open the bar, where the reader can type.
        if (!(command == FindNext ? searchBar_->goToNext() : searchBar_->goToPrevious()))
            searchBar_->openBar();
        break;
    default:
        // The editing keys reach the view only when it is active; the
        // arrow-key accelerators have no action.
        break;
    }
}

void MainWindow::saveOpenPage()
{
    switcher_->save();
}

// ---- full screen ------------------------------------------------------------

void MainWindow::enterFullScreen()
{
    if (!savedRect_.isEmpty())
        return;
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1024, 768);
    const QRect viewRect(view_->mapToGlobal(QPoint(0, 0)), view_->size());
    targetRect_ = fullScreenRect(frameGeometry(), viewRect, screenSize);
    savedRect_ = geometry();
    savedState_ = windowState();
    savedSizes_ = splitter_->sizes();
    // Window managers keep frames inside the screen, so instead of pushing
    // the frame's edges past it, the chrome and the tree step aside and the
    // window takes the whole screen: the page view then covers it exactly.
    toolbar_->hide();
    statusBar()->hide();
    tree_->hide();
    checkPanelBeforeFullScreen_ = checkPanel_->isVisible();
    checkPanel_->hide();
    if (searchBar_->isVisible())
        searchBar_->closeBar();
    showFullScreen();
    view_->setFocus(Qt::OtherFocusReason);
}

void MainWindow::leaveFullScreen()
{
    if (savedRect_.isEmpty())
        return;
    toolbar_->show();
    statusBar()->show();
    tree_->show();
    checkPanel_->setVisible(checkPanelBeforeFullScreen_);
    splitter_->setSizes(savedSizes_);
    if (savedState_ & Qt::WindowMaximized) {
        showMaximized();
    } else {
        showNormal();
        setGeometry(savedRect_);
    }
    savedRect_ = QRect();
    QScreen* screen = QGuiApplication::primaryScreen();
    targetRect_ = QRect(QPoint(0, 0), screen ? screen->geometry().size() : QSize());
}

// ---- dropped files ----------------------------------------------------------

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty())
        return;
    event->acceptProposedAction();
    commands_->importDrop(urls, context_.titleKeyword);
}

// ---- files from outside -------------------------------------------------------

void MainWindow::openFiles(const QStringList& paths)
{
    if (closing_)
        return;
    bringToFront();
    const OpenRequest request = sortOpenRequest(paths);
    ignoredNote_.clear();
    if (!request.ignored.isEmpty())
        statusBar()->showMessage(ignoredPathsNote(request.ignored));
    if (!request.importable.isEmpty()) {
        if (!request.ignored.isEmpty())
            ignoredNote_ = ignoredPathsNote(request.ignored);
        commands_->importAndOpenFiles(request.importable, context_.titleKeyword);
    }
}

void MainWindow::bringToFront()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    if (!isVisible())
        return; // not shown yet (tests); the start shows it
    raise();
    activateWindow();
}

// ---- close ------------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (closing_) {
        event->accept();
        return;
    }
    if (view_->page().inBatch()) {
        // The importer is still filling the tree and the page: close once
        // it has finished, so that nothing it writes is lost.
        event->ignore();
        QTimer::singleShot(100, this, &QWidget::close);
        return;
    }
    // A page that cannot be written keeps the window open: the reader can
    // try again or copy the text out.
    if (!libraryRoot_.isEmpty() && !switcher_->save()) {
        event->ignore();
        return;
    }
    closing_ = true;
    session_->store();
    hide();
    if (bookPacks_) {
        bookPacks_->cancelDownload();
        bookPacks_->hide();
    }
    library_->clear();
    view_->clearPage();
    if (waitForUpdateCheck_)
        waitForUpdateCheck_();
    event->accept();
    Q_EMIT closed();
}

} // namespace lumora
