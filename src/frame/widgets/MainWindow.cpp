#include "frame/widgets/MainWindow.h"

#include "appearance/PageLooks.h"
#include "appearance/widgets/AppearanceDialog.h"
#include "frame/BookmarkActions.h"
#include "frame/ChapterSwitcher.h"
#include "frame/CommandTable.h"
#include "frame/OpenRequest.h"
#include "frame/widgets/BookmarkPanel.h"
#include "frame/widgets/ChapterCheckPanel.h"
#include "frame/widgets/FullScreen.h"
#include "frame/widgets/ItemNameDialog.h"
#include "frame/widgets/LibraryCommands.h"
#include "frame/widgets/LockKeyIndicators.h"
#include "frame/widgets/PageCommands.h"
#include "frame/widgets/PaneActions.h"
#include "frame/widgets/ReadAloudControls.h"
#include "frame/widgets/ReadingSession.h"
#include "frame/widgets/SearchBar.h"
#include "frame/widgets/SyncControl.h"
#include "frame/widgets/ToolbarIcons.h"
#include "library/Bookmarks.h"
#include "library/ItemLookup.h"
#include "library/LibraryTreeModel.h"
#include "library/TxtImporter.h"
#include "library/widgets/ImportNovelDialog.h"
#include "library/widgets/LibraryTreeView.h"
#include "page/PageHistory.h"
#include "page/opencc/OpenCcConverter.h"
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
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace lumora {

namespace {

constexpr int TreeWidth = 80;
constexpr int ViewWidth = 500;

} // namespace

QString MainWindow::windowBanner()
{
    return ChapterSwitcher::productBanner();
}

MainWindow::MainWindow(ReaderContext& context, QWidget* parent)
    : QMainWindow(parent), context_(context), converter_(std::make_unique<OpenCcConverter>())
{
    setWindowIcon(lumora::windowIcon());
    buildClientArea();
    readAloud_ = new ReadAloudControls(*this);
    buildActions();
    buildToolBar();
    buildMenus();
    buildStatusBar();
    session_ = new ReadingSession(*this, context_.appDir());
    buildBookmarks();
    readAloud_->attachVoiceMenu(
        pageCommands_->actions().menuItem(view_->contextMenu(), Command::ReadAloudVoice));
    connect(readAloud_, &ReadAloudControls::statesChanged, this, &MainWindow::showCommandStates);
    sync_ = new SyncControl(*this);
    setAcceptDrops(true);

    fullScreenNote_ = new QLabel(view_);
    fullScreenNote_->setObjectName(QStringLiteral("fullScreenNote"));
    fullScreenNote_->setAttribute(Qt::WA_TransparentForMouseEvents);
    fullScreenNote_->setStyleSheet(
        QStringLiteral("color: rgba(0, 0, 0, 160); background: rgba(255, 255, 255, 120);"
                       " padding: 2px 8px; border-radius: 4px;"));
    fullScreenNote_->hide();
    // After the session's own place label, which the note repeats.
    QScrollBar* bar = view_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &MainWindow::showFullScreenNote);
    connect(bar, &QScrollBar::rangeChanged, this, &MainWindow::showFullScreenNote);
    connect(this, &QWidget::windowTitleChanged, this, &MainWindow::showFullScreenNote);
    // Not from within the page's paint: the whole window repaints for it.
    connect(view_, &PageView::pageColoursChanged, this, &MainWindow::showPageColours,
            Qt::QueuedConnection);
}

void MainWindow::showFullScreenNote()
{
    if (!fullScreenOn() || !switcher_->isPageOpen()) {
        fullScreenNote_->hide();
        return;
    }
    // Called for every scroll step (auto-scroll: every frame); most leave
    // the text as it was, and a label laid out again costs a font lookup.
    const QString text =
        shownText(switcher_->openChapterName()) + QStringLiteral("  ") + placeLabel()->text();
    if (text != fullScreenNote_->text()) {
        fullScreenNote_->setText(text);
        fullScreenNote_->adjustSize();
    }
    const QRect port = view_->viewport()->geometry();
    fullScreenNote_->move(port.right() - fullScreenNote_->width() - 12,
                          port.bottom() - fullScreenNote_->height() - 8);
    fullScreenNote_->show();
    fullScreenNote_->raise();
}

MainWindow::~MainWindow()
{
    if (updateCheck_) {
        // Never leave the thread running behind a window that closed
        // without the close sequence (tests, failed start-up).
        updateCheck_->requestStop();
        updateCheck_->wait();
    }
    // The search worker may be folding with the converter, which goes with
    // the window's members, before its children: the bar (and its worker)
    // goes first.
    delete searchBar_;
    searchBar_ = nullptr;
    // The switcher, the library commands and the tree's adapter refer to the
    // library model: they go first.
    delete sync_;
    delete bookPacks_;
    delete checkPanel_;
    delete bookmarkPanel_;
    bookmarkActions_.reset();
    delete commands_;
    delete readAloud_;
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

    PageController* page = &view_->controller();
    page->setConverter(converter_.get());
    connect(page, &PageController::chineseScriptChanged, this, &MainWindow::showChineseScript);
    connect(page, &PageController::enterFullScreenRequested, this, &MainWindow::enterFullScreen);
    connect(page, &PageController::leaveFullScreenRequested, this, &MainWindow::leaveFullScreen);
    connect(page, &PageController::closeRequested, this, &QWidget::close, Qt::QueuedConnection);
    connect(&view_->autoScroller(), &AutoScroller::runningChanged, this,
            &MainWindow::showAutoScroll);
    connect(&view_->autoScroller(), &AutoScroller::speedChanged, this, [this] {
        if (view_->autoScroller().running())
            showAutoScroll();
    });

    libraryRoot_ = context_.libraryRoot();
    // A folder that cannot be made leaves a tree with the root alone.
    QDir().mkpath(libraryRoot_);
    library_ = std::make_unique<LibraryTreeModel>();
    switcher_ = std::make_unique<ChapterSwitcher>(*library_, *page);
    switcher_->setTitleHandler([this](const QString& title) { setWindowTitle(shownText(title)); });
    library_->loadLibrary(libraryRoot_);
    tree_->setLibrary(library_.get());
    connect(page, &PageController::nextPageRequested, this, [this] { switcher_->nextChapter(); });
    connect(page, &PageController::pageModifiedChanged, this, [this] {
        if (switcher_)
            switcher_->refreshTitle();
    });

    buildSearchBar(pane);

    commands_ = new LibraryCommands(*library_, *switcher_, *page, this);
    commands_->setReaderSettings(context_.appDir(), &context_.settings);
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

void MainWindow::buildActions()
{
    // Each pane owns the actions of the commands it carries out.
    windowActions_ = new PaneActions(
        CommandPane::Window, this, view_, [this](Command id) { runOnWindow(id); }, this);
    pageCommands_ = new PageCommands(*this);
    for (const CommandPane pane : {CommandPane::Window, CommandPane::Tree, CommandPane::Page}) {
        PaneActions& actions = paneActions(pane);
        // Any other command stops auto-scroll, as any key does on the page.
        actions.setBeforeRun([this](Command id) {
            if (id != Command::AutoScroll && id != Command::FullScreen)
                view_->autoScroller().stop();
        });
        connect(&actions, &PaneActions::ran, this, &MainWindow::showCommandStates);
    }
}

PaneActions& MainWindow::paneActions(CommandPane pane) const
{
    switch (pane) {
    case CommandPane::Tree:
        return commands_->actions();
    case CommandPane::Page:
        return pageCommands_->actions();
    case CommandPane::Window:
        break;
    }
    return *windowActions_;
}

QAction* MainWindow::commandAction(Command id) const
{
    return paneActions(commandSpec(id).pane).action(id);
}

void MainWindow::buildToolBar()
{
    toolbar_ = new QToolBar(QStringLiteral("工具栏"), this);
    toolbar_->setObjectName(QStringLiteral("toolbar"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setIconSize(QSize(48, 48));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setContextMenuPolicy(Qt::PreventContextMenu);
    for (const CommandSlot& slot : toolbarLayout()) {
        if (!slot) {
            toolbar_->addSeparator();
            continue;
        }
        QAction* a = commandAction(*slot);
        a->setIcon(toolbarIcon(*slot));
        toolbar_->addAction(a);
        if (auto* button = qobject_cast<QToolButton*>(toolbar_->widgetForAction(a))) {
            button->setMinimumWidth(40);
            button->setMaximumWidth(80);
            button->setFocusPolicy(Qt::NoFocus);
        }
    }
    addToolBar(Qt::TopToolBarArea, toolbar_);
    connect(&view_->controller(), &PageController::readingModeChanged, this,
            &MainWindow::showCommandStates);
    showCommandStates();
}

QMenu* MainWindow::buildMenu(std::span<const CommandSlot> layout, QWidget* parent,
                             const PaneActions::Run& run)
{
    auto* menu = new QMenu(parent);
    // The menus take the window's colours, dark around a dark page.
    menu->setAttribute(Qt::WA_WindowPropagation);
    for (const CommandSlot& slot : layout) {
        if (slot)
            paneActions(commandSpec(*slot).pane).addMenuItem(menu, *slot, run);
        else
            menu->addSeparator();
    }
    return menu;
}

void MainWindow::buildMenus()
{
    // The page's menu acts on the page whichever pane has the focus.
    QMenu* page = buildMenu(pageMenuLayout(), view_, [this](Command id) {
        if (commandSpec(id).pane == CommandPane::Window)
            runOnWindow(id);
        else
            pageCommands_->carryOut(id);
    });
    connect(page, &QMenu::aboutToShow, this, &MainWindow::showCommandStates);
    view_->setContextMenu(page);
    commands_->setMenu(buildMenu(treeMenuLayout(), this, [this](Command id) { onCommand(id); }));
    showCommandStates();
}

bool MainWindow::commandOn(Command id) const
{
    if (id == Command::ShowBookmarks)
        return bookmarkPanel_ && bookmarkPanel_->isVisible();
    return pageCommands_->isOn(id).value_or(false);
}

void MainWindow::chooseLook(PageLook look)
{
    lumora::chooseLook(context_.colours, look);
    view_->controller().redraw();
    if (AppearanceDialog* dialog = colourDialog(view_))
        dialog->showChosenScheme(builtInLook(look).Name);
    showPageColours();
}

void MainWindow::showPageColours()
{
    const ColourSchemes& colours = context_.colours;
    // Alternating schemes may mix light and dark: the window keeps its look.
    if (!colours.alternate) {
        const std::optional<QPalette> dark = windowPaletteFor(colours.bg, colours.text);
        if (dark) {
            if (!testAttribute(Qt::WA_SetPalette) || palette() != *dark)
                setPalette(*dark);
        } else if (testAttribute(Qt::WA_SetPalette)) {
            setPalette(QPalette()); // the platform's own again
        }
        if (dark.has_value() != darkIcons_) {
            darkIcons_ = dark.has_value();
            for (const CommandSlot& slot : toolbarLayout()) {
                if (slot)
                    commandAction(*slot)->setIcon(toolbarIcon(*slot, darkIcons_));
            }
            // Qt's own button for the buttons that do not fit.
            const auto more = QStringLiteral("qt_toolbar_ext_button");
            if (auto* button = toolbar_->findChild<QToolButton*>(more))
                button->setIcon(
                    darkIcons_ ? moreButtonIcon()
                               : style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton,
                                                       nullptr, button));
        }
    }
    showCommandStates();
}

void MainWindow::showAutoScroll()
{
    showCommandStates();
    const AutoScroller& scroll = view_->autoScroller();
    if (scroll.running())
        statusBar()->showMessage(
            QStringLiteral("自动滚动：每秒 %1 像素（+ 加快，- 减慢，按任意键停止）")
                .arg(scroll.speed()));
    else
        statusBar()->showMessage(QStringLiteral("自动滚动已停止"), 3000);
}

void MainWindow::showCommandStates()
{
    const bool locked = view_->controller().editingLocked();
    for (const CommandPane pane : {CommandPane::Window, CommandPane::Tree, CommandPane::Page})
        paneActions(pane).showStates([this](Command id) { return commandOn(id); }, locked);
    // The button stays down while the page is in reading mode.
    if (QAction* reading = commandAction(Command::ReadingMode))
        reading->setToolTip(commandOn(Command::ReadingMode)
                                ? QStringLiteral("阅读模式：开（按键不改动文字）")
                            : view_->controller().editingLocked()
                                ? QStringLiteral("阅读模式：关（简体、繁体显示时不能编辑）")
                                : QStringLiteral("阅读模式：关（可以编辑）"));
}

void MainWindow::buildBookmarks()
{
    bookmarkActions_ = std::make_unique<BookmarkActions>(*library_, *switcher_, view_->controller(),
                                                         session_->bookmarks());
    bookmarkPanel_ = new BookmarkPanel(*library_, *bookmarkActions_, session_->bookmarks(), this);
    bookmarkPanel_->hide();
    addDockWidget(Qt::RightDockWidgetArea, bookmarkPanel_);
    connect(bookmarkPanel_, &QDockWidget::visibilityChanged, this, &MainWindow::showCommandStates);
    connect(bookmarkPanel_, &BookmarkPanel::bookmarkOpened, this, &MainWindow::focusPage);
    connect(session_, &ReadingSession::placesFollowed, bookmarkPanel_, &BookmarkPanel::refreshSoon);
}

void MainWindow::addBookmark()
{
    const QUuid id = bookmarkActions_->addHere();
    const Bookmark* added = session_->bookmarks().find(id);
    if (!added)
        return;
    statusBar()->showMessage(BookmarkActions::addedLine(added->chapter), 5000);
    bookmarkPanel_->refresh();
}

Bookmarks& MainWindow::bookmarks() const
{
    return session_->bookmarks();
}

void MainWindow::buildChapterCheck()
{
    checkPanel_ = new ChapterCheckPanel(
        *library_, *switcher_,
        [this] {
            const ParagraphRange caret = caretParagraph(view_->controller().page());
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
    connect(checkPanel_, &ChapterCheckPanel::chapterOpened, this, &MainWindow::focusPage);
    // An import ends with its book open: the reader reads on with the keys.
    connect(commands_, &LibraryCommands::booksImported, this, &MainWindow::focusPage);
    // Meanwhile the search reads the new books, so their first search is quick.
    connect(commands_, &LibraryCommands::booksImported, this,
            [this](const QList<ImportedBook>& books) {
                QStringList scopes;
                for (const ImportedBook& book : books)
                    scopes << book.path;
                searchBar_->engine().prepare(scopes);
            });
}

void MainWindow::buildStatusBar()
{
    statusBar()->showMessage(QStringLiteral("就绪"));
    indicators_ = new LockKeyIndicators(statusBar());
    statusBar()->addPermanentWidget(indicators_);
}

void MainWindow::initialUpdate(bool show)
{
    // Lay the window out at its maximised size first, so that the page view
    // fits its page width to the real client area.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    if (layout())
        layout()->activate();
    splitter_->setSizes(ReadingSession::firstSplitterSizes(splitter_->width()));
    layOutPagePane();
    view_->initialUpdate();
    showChineseScript();
    setWindowTitle(windowBanner());
    // The window as the reader left it; the first start keeps the
    // maximised window.
    const bool restored = session_->restoreWindow();
    if (restored && layout()) {
        layout()->activate();
        layOutPagePane();
    }
    restoredGeometry_ = restored;
    session_->restoreLibrary();
    focusPage();
    if (show)
        showAsLeft();
}

void MainWindow::showAsLeft()
{
    showPageColours();
    if (restoredGeometry_)
        show();
    else
        showMaximized();
    focusPage();
    // The library as the other computers left it, once the window is up.
    QTimer::singleShot(0, sync_, &SyncControl::syncAutomatically);
}

// ---- 原文 / 简体 / 繁体 ----------------------------------------------------------

QString MainWindow::shownText(const QString& text) const
{
    return convertForView(converter_.get(), view_->controller().chineseScript(), text);
}

void MainWindow::showChineseScript()
{
    std::function<QString(const QString&)> display;
    if (view_->controller().chineseScript() != ChineseScript::Original)
        display = [this](const QString& text) {
            return shownText(text);
        };
    tree_->setNameDisplay(display);
    searchBar_->setTextDisplay(display);
    switcher_->refreshTitle();
    showFullScreenNote();
    showCommandStates();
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
    searchBar_->engine().setConverter(converter_.get());
    searchBar_->setBookProvider([this] { return openBook(); });
    // The search reads the files: what is on screen must be in them.
    searchBar_->setBeforeSearch([this] { saveOpenPage(); });
    connect(searchBar_, &SearchBar::hitChosen, this, &MainWindow::showSearchHit);
    connect(searchBar_, &SearchBar::closed, this, &MainWindow::focusPage);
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
    return switcher_->openBook();
}

void MainWindow::showSearchHit(const SearchHit& hit, qsizetype length)
{
    const QString path = libraryRoot_ + u'/' + hit.page;
    if (QDir::cleanPath(view_->controller().openPagePath()) != QDir::cleanPath(path)) {
        LibraryItem* item = findLibraryItem(*library_, path);
        if (!item || !item->isPage()) {
            // The search reads a page whose file name is not valid in the
            // file-name encoding; the tree cannot list it.
            const bool undecodable = hit.page.contains(QChar(QChar::ReplacementCharacter));
            statusBar()->showMessage(undecodable
                                         ? QStringLiteral("这一章的文件名无法识别，书库中打不开它")
                                         : QStringLiteral("这一章已不在书库中"),
                                     5000);
            return;
        }
        library_->selectItem(item);
        // The open page could not be saved: it stays, and so does the reader.
        if (QDir::cleanPath(view_->controller().openPagePath()) != QDir::cleanPath(path))
            return;
    }
    if (!view_->controller().showTextRange(hit.offset, length))
        statusBar()->showMessage(QStringLiteral("这一章已改动，找到的文字不在原处"), 5000);
    // A hit shown while the reader types keeps the keys in the field; one
    // picked from the page (F3) leaves them on the page.
    if (!searchBar_->isAncestorOf(focusWidget()))
        focusPage();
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

bool MainWindow::pageViewActive() const
{
    const QWidget* focus = focusWidget();
    return focus && (focus == view_ || view_->isAncestorOf(focus));
}

void MainWindow::focusPage()
{
    if (view_->controller().hasPage() && view_->isEnabled())
        view_->setFocus(Qt::OtherFocusReason);
}

void MainWindow::activatePageView(bool view)
{
    if (view)
        view_->setFocus(Qt::OtherFocusReason);
    else
        tree_->setFocus(Qt::OtherFocusReason);
}

void MainWindow::onCommand(Command id)
{
    paneActions(commandSpec(id).pane).run(id);
}

void MainWindow::runOnWindow(Command id)
{
    switch (id) {
    case Command::Save:
        saveOpenPage();
        break;
    case Command::NextChapter:
    case Command::ViewNextPage:
        switcher_->nextChapter();
        focusPage();
        break;
    case Command::PrevChapter:
    case Command::ViewPrevPage:
        switcher_->previousChapter();
        focusPage();
        break;
    case Command::LeaveFullScreen:
        // Esc silences reading aloud before anything else, then closes the
        // search bar, wherever the focus is.
        if (readAloud_->stop())
            break;
        if (searchBar_->isVisible()) {
            searchBar_->closeBar();
            break;
        }
        view_->controller().clearFullScreenFlag();
        leaveFullScreen();
        break;
    case Command::Exit:
        close();
        break;
    case Command::BookPacks:
        if (!bookPacks_) {
            bookPacks_ = new BookPackDialog(context_, this);
            connect(bookPacks_, &QDialog::finished, this, &MainWindow::focusPage);
        }
        bookPacks_->activate();
        break;
    case Command::Sync:
        sync_->syncNow();
        break;
    case Command::SyncSettings:
        sync_->openSettings();
        break;
    case Command::Find:
        searchBar_->openBar();
        break;
    case Command::AddBookmark:
        addBookmark();
        break;
    case Command::ShowBookmarks:
        bookmarkPanel_->setVisible(!bookmarkPanel_->isVisible());
        if (bookmarkPanel_->isVisible())
            bookmarkPanel_->raise();
        break;
    case Command::FindNext:
        // Without hits the keys open the bar, where the reader can type.
        if (!searchBar_->goToNext())
            searchBar_->openBar();
        break;
    case Command::FindPrevious:
        if (!searchBar_->goToPrevious())
            searchBar_->openBar();
        break;
    default:
        break; // another pane's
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
    bookmarkPanelBeforeFullScreen_ = bookmarkPanel_->isVisible();
    bookmarkPanel_->hide();
    if (searchBar_->isVisible())
        searchBar_->closeBar();
    showFullScreen();
    view_->setFocus(Qt::OtherFocusReason);
    showFullScreenNote();
}

void MainWindow::leaveFullScreen()
{
    if (savedRect_.isEmpty())
        return;
    toolbar_->show();
    statusBar()->show();
    tree_->show();
    checkPanel_->setVisible(checkPanelBeforeFullScreen_);
    bookmarkPanel_->setVisible(bookmarkPanelBeforeFullScreen_);
    splitter_->setSizes(savedSizes_);
    if (savedState_ & Qt::WindowMaximized) {
        showMaximized();
    } else {
        showNormal();
        setGeometry(savedRect_);
    }
    savedRect_ = QRect();
    showFullScreenNote();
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

void MainWindow::reloadLibraryAfterSync()
{
    if (closing_)
        return;
    session_->takeSynced();
    if (view_->controller().isPageModified())
        return;
    const QString open = switcher_->isPageOpen() ? switcher_->currentFilePath() : QString();
    // The page that was open stays open when the sync left it; else the one
    // read last on either computer opens.
    const QString page = !open.isEmpty() && QFileInfo::exists(open) ? open : places().openPage();
    // The folders open now stay open.
    const QStringList expanded = session_->expandedFolders();
    switcher_->closePage();
    library_->loadLibrary(libraryRoot_);
    session_->expandFolders(expanded);
    LibraryItem* item = page.isEmpty() ? nullptr : findLibraryItem(*library_, page);
    if (item && item->isPage())
        library_->selectItem(item);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (closing_) {
        event->accept();
        return;
    }
    if (TxtImporter::running(view_->controller())) {
        // The importer is still filling the tree and the page: close once
        // it has finished, so that nothing it writes is lost.
        event->ignore();
        QTimer::singleShot(100, this, &QWidget::close);
        return;
    }
    // A page that cannot be written asks first: try again, give up its
    // changes, or stay to copy the text out.
    if (!libraryRoot_.isEmpty() && !switcher_->saveBeforeClosing()) {
        event->ignore();
        return;
    }
    closing_ = true;
    readAloud_->reader().stop();
    placesSaved_ = session_->store();
    hide();
    // What was read and written here goes out, for a few seconds at most.
    sync_->finishAtExit(std::chrono::seconds(3));
    if (bookPacks_) {
        bookPacks_->cancelDownload();
        bookPacks_->hide();
    }
    library_->clear();
    view_->controller().clearPage();
    if (waitForUpdateCheck_)
        waitForUpdateCheck_();
    event->accept();
    Q_EMIT closed();
}

} // namespace lumora
