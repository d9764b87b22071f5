/*
 * Keeps the window responsive while an import runs on the user-interface thread: construction
 * starts the clock, puts the library tree into a bulk change and filters every event of the
 * application, and destruction undoes all three. The importer calls step after each page; at most
 * once per PumpEveryMs it shows progress, through the dialog's callback when one was given or else
 * in a progress box of its own once ShowAfterMs has passed, and then runs pending events. The
 * filter drops input aimed outside the panel with 取消 and outside any modal widget.
 */
#include "library/widgets/ImportProgress.h"

#include "library/LibraryTreeModel.h"
#include "library/TxtImporter.h"

#include <QApplication>
#include <QEvent>
#include <QProgressDialog>

namespace lumora {

namespace {

// Events through which the reader acts; the others (painting, timers, a
// window's close, which waits for the import) go on as ever.
bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

} // namespace

ImportProgress::ImportProgress(LibraryTreeModel& tree, QWidget* window,
                               std::function<void(const QString&, int)> report, QWidget* panel)
    : tree_(tree), window_(window), report_(std::move(report)), panel_(panel)
{
    started_.start();
    // The destructor ends this bulk change, so every begin here is paired with one end, however
    // the import leaves.
    tree_.beginBulkChange();
    qApp->installEventFilter(this);
}

ImportProgress::~ImportProgress()
{
    qApp->removeEventFilter(this);
    // box_ is a QPointer, so a box already destroyed reads as null here and the delete does
    // nothing.
    delete box_;
    tree_.endBulkChange();
}

QString ImportProgress::progressLine(const ImportStep& step)
{
    // Zero chapters means the book's text is still being read and there is no chapter count yet.
    if (step.chapters == 0)
        return QStringLiteral("正在读取《%1》……").arg(step.book);
    // The share is of the whole text: done 150 of total 6000 gives 2; a total of 0 gives 0 rather
    // than dividing by zero.
    const int percent = step.total > 0 ? int(step.done * 100 / step.total) : 0;
    return QStringLiteral("正在导入《%1》：第 %2/%3 章，已完成 %4%")
        .arg(step.book)
        .arg(step.chapter)
        .arg(step.chapters)
        .arg(percent);
}

bool ImportProgress::step(const ImportStep& step)
{
    const qint64 now = started_.elapsed();
    // lastPump_ starts at -PumpEveryMs, so the first step already pumps: 0 - (-100) = 100 meets
    // the 100 ms gap.
    if (now - lastPump_ >= PumpEveryMs) {
        lastPump_ = now;
        const int percent = step.total > 0 ? int(step.done * 100 / step.total) : 0;
        // With a callback the line shows at every pump; without one, the box appears only after
        // 400 ms, so short imports show nothing.
        if (report_ || now >= ShowAfterMs)
            show(progressLine(step), percent);
        QCoreApplication::processEvents();
    }
    // cancelled_ can only have changed inside processEvents, where the 取消 button's click is
    // handled.
    return !cancelled_;
}

void ImportProgress::show(const QString& line, int percent)
{
    if (report_) {
        report_(line, percent);
        return;
    }
    if (!box_) {
        box_ = new QProgressDialog(window_);
        box_->setWindowTitle(QStringLiteral("导入小说"));
        box_->setCancelButtonText(QStringLiteral("取消"));
        box_->setRange(0, 100);
        // No auto close or reset, so reaching 100 % leaves the box as it is; minimum duration 0
        // shows it at once.
        box_->setAutoClose(false);
        box_->setAutoReset(false);
        box_->setMinimumDuration(0);
        box_->setMinimumWidth(420);
        connect(box_, &QProgressDialog::canceled, this, &ImportProgress::cancel);
        // The box becomes the panel, so the event filter lets the reader reach its 取消 button.
        panel_ = box_;
        box_->show();
    }
    box_->setLabelText(line);
    box_->setValue(percent);
}

bool ImportProgress::eventFilter(QObject* watched, QEvent* event)
{
    if (!isInput(event->type()))
        return false;
    // Windows pass their input on to their widgets, which are judged then.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    const auto within = [widget](const QWidget* w) {
        return w && (widget == w || w->isAncestorOf(widget));
    };
    // Only the panel with 取消 takes input, and a message box that asks
    // something meanwhile; nothing else starts during the import.
    return !within(panel_) && !within(QApplication::activeModalWidget());
}

} // namespace lumora
