/*
 * Runs the import dialog: the path, source and keyword fields are copied into an ImportChoice by
 * readControls, browse fills the path from the file chooser, and startImport runs the whole import
 * on this thread inside a scoped ImportProgress that reports into the dialog's own label and bar.
 * While an import runs, setBusy locks the controls and shows the busy cursor, and running_ points
 * at the live progress so that reject cancels it instead of closing. An import that starts ends
 * with the dialog hidden and imported emitted with the importer's outcome; one that cannot start
 * leaves the dialog open.
 */
#include "library/widgets/ImportNovelDialog.h"

#include "library/LibraryTreeModel.h"
#include "library/TxtImporter.h"
#include "library/widgets/ImportProgress.h"
#include "library/widgets/QtFileChooser.h"
#include "page/PageModel.h"
#include "page/PageViewPort.h"
#include "platform/Messages.h"
#include "settings/ReaderSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora {

// chooser_ reads platformChooser_ in the initializer list, which works only because
// platformChooser_ is declared before chooser_ in the class; with the members swapped, chooser_
// would read a unique_ptr that is not yet built.
ImportNovelDialog::ImportNovelDialog(LibraryTreeModel& tree, PageViewPort& view, QWidget* parent)
    : QDialog(parent), tree_(tree), view_(view),
      platformChooser_(std::make_unique<QtFileChooser>(this)), chooser_(platformChooser_.get())
{
    setWindowTitle(QStringLiteral("导入小说"));
    setModal(false);

    path_ = new QLineEdit(this);
    browse_ = new QPushButton(QStringLiteral("。。。"), this);
    source_ = new QComboBox(this);
    source_->addItem(QStringLiteral("加载TXT文件"));
    source_->addItem(QStringLiteral("加载文件夹"));
    source_->setCurrentIndex(0);
    // The keyword field starts from the keyword the ImportChoice holds when it is made.
    keyword_ = new QLineEdit(choice_.keyword, this);
    import_ = new QPushButton(QStringLiteral("导入"), this);
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    import_->setDefault(true);
    progress_ = new QProgressBar(this);
    // A range of 0..0 draws an indeterminate busy bar; the first progress report switches it to
    // 0..100.
    progress_->setRange(0, 0);
    progress_->hide();
    progressLabel_ = new QLabel(this);
    progressLabel_->hide();
    foldBlankLines_ = new QCheckBox(QStringLiteral("连续空行只算一个段落"), this);
    foldBlankLines_->setToolTip(
        QStringLiteral("原文中一连几个空行，在书中只是两段之间的分段，不再画成带横线的空行"));
    // Until setSettings supplies stored settings, the box shows the default of a fresh
    // ReaderSettings.
    foldBlankLines_->setChecked(ReaderSettings{}.foldBlankLines);
    clean_ =
        new QCheckBox(QStringLiteral("导入后净化（删去章末提示、求票、扫校署名和网址）"), this);
    clean_->setToolTip(QStringLiteral("按净化规则删去作者没写的杂项；用“撤销净化”可以原样恢复"));

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(path_, 1);
    pathRow->addWidget(browse_);
    pathRow->addWidget(source_);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("章节包含字符："), keyword_);
    form->addRow(foldBlankLines_);
    form->addRow(clean_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(import_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pathRow);
    layout->addLayout(form);
    layout->addWidget(progressLabel_);
    layout->addWidget(progress_);
    layout->addLayout(buttons);
    // 520 pixels wide, and as tall as the layout asks for.
    resize(520, sizeHint().height());

    connect(browse_, &QPushButton::clicked, this, &ImportNovelDialog::browse);
    connect(import_, &QPushButton::clicked, this, &ImportNovelDialog::startImport);
    connect(cancel_, &QPushButton::clicked, this, &ImportNovelDialog::reject);
    // The tick is written back only while settings are attached. setSettings' own setChecked also
    // fires this, which writes back the value just read.
    connect(foldBlankLines_, &QCheckBox::toggled, this, [this](bool on) {
        if (settings_)
            settings_->foldBlankLines = on;
    });
}

void ImportNovelDialog::setSettings(ReaderSettings* settings)
{
    settings_ = settings;
    if (settings_)
        foldBlankLines_->setChecked(settings_->foldBlankLines);
}

bool ImportNovelDialog::cleanAfterImport() const
{
    return clean_->isChecked();
}

ImportNovelDialog::~ImportNovelDialog() = default;

void ImportNovelDialog::setFileChooser(FileChooser* chooser)
{
    // Null falls back to the QtFileChooser made in the constructor, so chooser_ is never null.
    chooser_ = chooser ? chooser : platformChooser_.get();
}

void ImportNovelDialog::showAgain()
{
    // During an import the path is left alone, since the import still uses it.
    if (!busy_) {
        choice_.path.clear();
        path_->clear();
    }
    show();
    raise();
    activateWindow();
}

void ImportNovelDialog::readControls()
{
    choice_.path = path_->text();
    choice_.keyword = keyword_->text();
}

void ImportNovelDialog::browse()
{
    if (busy_)
        return;
    // The typed path and keyword go into the choice first, so browsing starts from what the reader
    // typed.
    readControls();
    choice_.browse(source_->currentIndex() == 1 ? ImportChoice::Folder : ImportChoice::Files,
                   *chooser_);
    path_->setText(choice_.path);
}

void ImportNovelDialog::setBusy(bool busy)
{
    busy_ = busy;
    browse_->setEnabled(!busy);
    foldBlankLines_->setEnabled(!busy);
    clean_->setEnabled(!busy);
    import_->setEnabled(!busy);
    source_->setEnabled(!busy);
    path_->setReadOnly(busy);
    keyword_->setReadOnly(busy);
    progress_->setVisible(busy);
    progressLabel_->setVisible(busy);
    progressLabel_->setText(busy ? QStringLiteral("正在导入……") : QString());
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void ImportNovelDialog::startImport()
{
    // A second click, or an import already running for the same page view, is ignored.
    if (busy_ || TxtImporter::running(view_))
        return;
    readControls();
    // With no path there is nothing to import, so the dialog just closes.
    if (choice_.path.isEmpty()) {
        hide();
        return;
    }
    setBusy(true);
    ImportOutcome outcome;
    Status started;
    {
        // The block scope matters: the progress object is destroyed, ending the tree's bulk change
        // and removing its event filter, before setBusy(false) and before imported is emitted.
        // Passing the dialog as panel lets its 取消 button through the filter.
        ImportProgress progress(
            tree_, this,
            [this](const QString& line, int percent) {
                progressLabel_->setText(line);
                // Each report turns the bar determinate; a step with 37 % sets the bar to 37 of
                // 100.
                progress_->setRange(0, 100);
                progress_->setValue(percent);
            },
            this);
        progress_->setRange(0, 0);
        // running_ lets reject cancel this import; it is cleared inside the block, before the
        // progress object it points at is destroyed.
        running_ = &progress;
        TxtImporter importer(tree_, view_);
        importer.setWatcher([&progress](const ImportStep& step) { return progress.step(step); });
        importer.setFoldBlankLines(foldBlankLines_->isChecked());
        // The importer's watcher returns progress.step, which turns false once 取消 set the
        // cancelled flag, and the importer then stops.
        started = choice_.import(tree_, importer, view_);
        running_ = nullptr;
        // The outcome is read whether or not the import started.
        outcome = importer.outcome();
    }
    setBusy(false);
    // The path field shows the choice's path as it stands after the import.
    path_->setText(choice_.path);
    if (!started) {
        // A path that is not there: the reader corrects it in the dialog.
        if (!started.why().isEmpty())
            showMessage(started.why());
        return;
    }
    // The dialog hides before the signal, so listeners run with it already out of the way.
    hide();
    Q_EMIT imported(outcome);
}

void ImportNovelDialog::reject()
{
    // The same cancel reaches the ImportProgress that step() checks, so the import ends at its
    // next step.
    if (busy_) {
        // 取消 during an import stops it after the page being filled.
        if (running_)
            running_->cancel();
        return;
    }
    // Outside an import, cancelling forgets the path, so the next show starts empty.
    choice_.path.clear();
    path_->clear();
    hide();
}

} // namespace lumora
