#pragma once

#include <QHash>
#include <QMainWindow>
#include <QRect>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QSplitter;
class QToolBar;

namespace lumora {

class CTomelyTreeView;
class CTomelyView;
class LockKeyIndicators;

// The main window: the library tree and the page view side by side, a
// toolbar above, a status bar below and no menu bar. Routes commands to the
// pane they belong to, opens the chapter selected in the tree, saves pages,
// switches full-screen mode and closes in order.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The page view's first initial update, then the first activation: the
    // window is sized to the screen and titled "Lumora—". `show` false keeps
    // it hidden (tests, benchmarks).
    void initialUpdate(bool show);

    CTomelyTreeView* treeView() const { return tree_; }
    CTomelyView* pageView() const { return view_; }
    QSplitter* splitter() const { return splitter_; }
    QToolBar* toolBar() const { return toolbar_; }
    QString libraryRoot() const { return libraryRoot_; }

    // Runs a command as the toolbar or an accelerator would.
    void onCommand(int command);
    QAction* commandAction(int command) const { return actions_.value(command); }

    // The pane commands go to first: the tree at start, afterwards the pane
    // that last had the keyboard focus.
    bool pageViewActive() const { return viewActive_; }
    void activatePageView(bool view);

    // Full-screen mode, frame side.
    void enterFullScreen();
    void leaveFullScreen();
    bool fullScreenOn() const { return !savedRect_.isEmpty(); }
    QRect savedRect() const { return savedRect_; }
    QRect targetRect() const { return targetRect_; }

    // Saves the open page (no page open: nothing happens).
    void saveOpenPage();

    // Waits at close for a started update check; set by whoever starts it.
    void setUpdateCheckWait(std::function<void()> wait) { waitForUpdateCheck_ = std::move(wait); }

    static QString windowBanner(); // "Lumora—"

Q_SIGNALS:
    // The close sequence has finished; the window is about to go.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildClientArea();
    void buildToolBar();
    void buildStatusBar();
    void buildAccelerators();
    QAction* makeAction(int command, const QString& label);
    bool routeToPageView(int command);
    void focusChanged(QWidget* old, QWidget* now);

    QSplitter* splitter_ = nullptr;
    CTomelyTreeView* tree_ = nullptr;
    CTomelyView* view_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    LockKeyIndicators* indicators_ = nullptr;
    QHash<int, QAction*> actions_;
    QString libraryRoot_;
    bool viewActive_ = false;
    bool closing_ = false;

    // Full-screen record.
    QRect savedRect_;
    QRect targetRect_;
    Qt::WindowStates savedState_;
    QList<int> savedSizes_;

    std::function<void()> waitForUpdateCheck_;
};

} // namespace lumora
