/*
 * Carries out the library tree's commands. Name commands share one ItemNameDialog, created on
 * first use. Delete, clean and undo go to LibraryEditor and BookCleaner, and import shows one
 * ImportNovelDialog, also created on first use. Drops and files from the command line wait for the
 * event loop and pass through runImport, which allows one import at a time and retries later.
 * Every finished import ends in importEnded, which emits booksImported and importedChapterOpened.
 */
#include "frame/widgets/LibraryCommands.h"

#include "frame/DropImport.h"
#include "frame/ImportEnd.h"
#include "frame/OpenRequest.h"
#include "frame/widgets/ItemNameDialog.h"
#include "frame/widgets/PaneActions.h"
#include "library/TxtImporter.h"
#include "library/widgets/CleanPreviewDialog.h"
#include "library/widgets/ImportNovelDialog.h"
#include "library/widgets/ImportProgress.h"
#include "page/PageModel.h"
#include "page/PageViewPort.h"
#include "settings/ReaderSettings.h"

#include <QMenu>
#include <QTimer>

namespace lumora {

LibraryCommands::LibraryCommands(LibraryTreeModel& tree, ChapterSwitcher& chapters,
                                 PageViewPort& view, QWidget* window)
    : QObject(window), tree_(tree), chapters_(chapters), view_(view), window_(window),
      editor_(tree, chapters), cleaner_(tree, chapters),
      dialogChooser_(std::make_unique<DialogCleanupChooser>(window))
{
    // The dialog chooser is the default; setCleanupChooser can swap it.
    cleaner_.setChooser(dialogChooser_.get());
    // The tree pane's actions send every triggered command to run.
    actions_ = new PaneActions(
        CommandPane::Tree, window, nullptr, [this](Command id) { run(id); }, this);
}

void LibraryCommands::setReaderSettings(const QString& appDir, ReaderSettings* settings)
{
    cleaner_.setAppDir(appDir);
    settings_ = settings;
    // A dialog that already exists gets the settings now; one made later receives settings_ when
    // it is created.
    if (importDialog_)
        importDialog_->setSettings(settings);
}

void LibraryCommands::setCleanupChooser(CleanupChooser* chooser)
{
    // nullptr goes back to the dialog chooser.
    cleaner_.setChooser(chooser ? chooser : dialogChooser_.get());
}

LibraryCommands::~LibraryCommands()
{
    // The QPointers turn null if the window has already destroyed these dialogs, and the deletes
    // then do nothing.
    delete nameDialog_;
    delete importDialog_;
}

ItemNameDialog* LibraryCommands::nameDialog() const
{
    return nameDialog_;
}

ImportNovelDialog* LibraryCommands::importDialog() const
{
    return importDialog_;
}

void LibraryCommands::showMenu(const QPoint& globalPos)
{
    // Without a menu set, a right click does nothing.
    if (menu_)
        menu_->popup(globalPos);
}

void LibraryCommands::run(Command command)
{
    using Mode = LibraryEditor::Mode;
    using enum Command;
    switch (command) {
    case NewArticle:
    case NewFolder:
    case Rename:
        // The first name command creates the dialog; later ones reuse it, and start sets the mode
        // each time.
        if (!nameDialog_)
            nameDialog_ = new ItemNameDialog(editor_, window_);
        nameDialog_->start(command == NewArticle  ? Mode::NewArticle
                           : command == NewFolder ? Mode::NewFolder
                                                  : Mode::Rename);
        return;
    case Delete:
        editor_.deleteSelected();
        return;
    case ImportNovel:
        // Created once with the current file chooser and settings and connected to importEnded;
        // after that it is only shown again.
        if (!importDialog_) {
            importDialog_ = new ImportNovelDialog(tree_, view_, window_);
            importDialog_->setFileChooser(chooser_);
            importDialog_->setSettings(settings_);
            connect(importDialog_, &ImportNovelDialog::imported, this,
                    &LibraryCommands::importEnded);
            importDialog_->show();
        } else {
            importDialog_->showAgain();
        }
        return;
    case CheckChapters:
        Q_EMIT checkChaptersRequested();
        return;
    case CleanBook:
        cleaner_.cleanSelected();
        return;
    case UndoClean:
        cleaner_.undoSelected();
        return;
    default:
        // Commands of other panes are ignored here.
        return; // another pane's
    }
}

void LibraryCommands::setFileChooser(FileChooser* chooser)
{
    chooser_ = chooser;
    if (importDialog_)
        importDialog_->setFileChooser(chooser);
}

void LibraryCommands::importDrop(const QList<QUrl>& urls, const QString& titleKeyword)
{
    // The drag source waits for the drop to end: import afterwards.
    QTimer::singleShot(0, this, [this, urls, titleKeyword] { importDropNow(urls, titleKeyword); });
}

bool LibraryCommands::importDropNow(const QList<QUrl>& urls, const QString& titleKeyword)
{
    return runImport([urls, titleKeyword](TxtImporter& importer) {
        return lumora::importDrop(importer, urls, titleKeyword);
    });
}

void LibraryCommands::importAndOpenFiles(const QStringList& paths, const QString& titleKeyword)
{
    // Runs once the event loop turns; its result is not used.
    QTimer::singleShot(0, this, [this, paths, titleKeyword] {
        runImport([this, paths, titleKeyword](TxtImporter& importer) {
            return lumora::importAndOpen(importer, tree_, paths, titleKeyword) != nullptr;
        });
    });
}

bool LibraryCommands::runImport(const std::function<bool(TxtImporter&)>& job)
{
    // While an import runs, the job is retried every RetryDropMs (200 ms) until it can start, and
    // this call gives false.
    if (TxtImporter::running(view_)) {
        // One import at a time: this one follows when the running one ends.
        QTimer::singleShot(RetryDropMs, this, [this, job] { runImport(job); });
        return false;
    }
    ImportOutcome outcome;
    bool started = false;
    {
        ImportProgress progress(tree_, window_);
        TxtImporter importer(tree_, view_);
        importer.setWatcher([&progress](const ImportStep& step) { return progress.step(step); });
        // Blank lines are folded unless settings exist and turn folding off.
        importer.setFoldBlankLines(!settings_ || settings_->foldBlankLines);
        started = job(importer);
        outcome = importer.outcome();
    }
    // importEnded runs only when the job reports that an import started.
    if (started)
        importEnded(std::move(outcome));
    return started;
}

void LibraryCommands::importEnded(ImportOutcome outcome)
{
    LibraryItem* opened = finishImport(tree_, chapters_, outcome);
    // The dialog's 导入后净化: on what was filed and kept.
    if (importDialog_ && importDialog_->cleanAfterImport() && sender() == importDialog_)
        cleaner_.cleanImported(outcome.books);
    // The chapter check runs on whatever was filed and kept.
    Q_EMIT booksImported(outcome.books);
    if (opened)
        Q_EMIT importedChapterOpened(opened);
}

} // namespace lumora
