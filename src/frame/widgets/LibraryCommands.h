#pragma once

#include "frame/BookCleaner.h"
#include "frame/LibraryEditor.h"
#include "library/TxtImporter.h"
#include "page/Command.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

class QMenu;
class QWidget;

namespace lumora {

class ChapterSwitcher;
class ItemNameDialog;
class FileChooser;
class LibraryTreeModel;
class PageViewPort;
class PaneActions;
class TxtImporter;
class ImportNovelDialog;
class DialogCleanupChooser;
struct ReaderSettings;

// What the library tree's context menu starts: the name dialog, the
// delete command and the import dialog; also the window's file drops.
class LibraryCommands : public QObject {
    Q_OBJECT
public:
    LibraryCommands(LibraryTreeModel& tree, ChapterSwitcher& chapters, PageViewPort& view,
                    QWidget* window);
    ~LibraryCommands() override;

    // The actions of the tree's commands (keys, toolbar buttons).
    PaneActions& actions() const { return *actions_; }
    // The tree's menu; the window builds it.
    QMenu* menu() const { return menu_; }
    void setMenu(QMenu* menu) { menu_ = menu; }
    // The tree's right click: the menu at the pointer, for the selected item.
    void showMenu(const QPoint& globalPos);
    void run(Command command);

    // Files dropped on the window; imported once the drop has ended.
    void importDrop(const QList<QUrl>& urls, const QString& titleKeyword);
    // The same, at once (tests, and callers outside a drop). While another
    // import runs, the drop waits for it and false is returned.
    bool importDropNow(const QList<QUrl>& urls, const QString& titleKeyword);
    static constexpr int RetryDropMs = 200;
    // Files from the command line or a second start: imported into the
    // library root once the event loop runs, and the first book opened.
    void importAndOpenFiles(const QStringList& paths, const QString& titleKeyword);

    LibraryEditor& editor() { return editor_; }
    BookCleaner& cleaner() { return cleaner_; }
    // Where the cleanup rules are (control/ below it) and the import's
    // stored options; without them the defaults apply.
    void setReaderSettings(const QString& appDir, ReaderSettings* settings);
    // Tests script the cleanup preview; nullptr restores the dialog.
    void setCleanupChooser(CleanupChooser* chooser);
    ItemNameDialog* nameDialog() const;
    ImportNovelDialog* importDialog() const;
    // Tests script the import dialog's choosers, also before it exists.
    void setFileChooser(FileChooser* chooser);

Q_SIGNALS:
    // A drop or the import dialog filed these books (a book cut short that
    // the reader chose to remove is left out).
    void booksImported(const QList<lumora::ImportedBook>& books);
    // An import ended with the first chapter of its first book open at its
    // top (the page's item is selected).
    void importedChapterOpened(lumora::LibraryItem* page);
    // "检查章节" on the selected item.
    void checkChaptersRequested();

private:
    // Runs an import with its progress display; while another import runs,
    // waits for it (and gives false).
    bool runImport(const std::function<bool(TxtImporter&)>& job);
    // After any import: settles a cancel, opens the first chapter, tells.
    void importEnded(ImportOutcome outcome);

    LibraryTreeModel& tree_;
    ChapterSwitcher& chapters_;
    PageViewPort& view_;
    QWidget* window_;
    LibraryEditor editor_;
    BookCleaner cleaner_;
    std::unique_ptr<DialogCleanupChooser> dialogChooser_;
    ReaderSettings* settings_ = nullptr;
    QMenu* menu_ = nullptr;
    PaneActions* actions_ = nullptr;
    QPointer<ItemNameDialog> nameDialog_;
    QPointer<ImportNovelDialog> importDialog_;
    FileChooser* chooser_ = nullptr;
};

} // namespace lumora
