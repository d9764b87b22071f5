#include "library/widgets/ImportProgress.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace lumora {

ImportProgress::ImportProgress(LibraryTreeModel& tree, QWidget* window,
                               std::function<void(int, const QString&)> report)
    : tree_(tree), window_(window), report_(std::move(report))
{
    started_.start();
    tree_.addObserver(this);
}

ImportProgress::~ImportProgress()
{
    tree_.removeObserver(this);
    delete box_;
}

void ImportProgress::libraryInserted(LibraryItem* item)
{
    if (item->isPage())
        ++pages_;
    const qint64 now = started_.elapsed();
    if (now - lastPump_ < PumpEveryMs)
        return;
    lastPump_ = now;
    if (now >= ShowAfterMs) {
        const QString text =
            QStringLiteral("正在导入：%1（已导入 %2 页）").arg(item->label()).arg(pages_);
        if (report_) {
            report_(pages_, text);
        } else {
            if (!box_) {
                box_ = new QProgressDialog(window_);
                box_->setWindowTitle(QStringLiteral("导入小说"));
                box_->setCancelButton(nullptr);
                box_->setRange(0, 0);
                box_->setMinimumDuration(0);
                box_->setWindowModality(Qt::WindowModal);
                box_->show();
            }
            box_->setLabelText(text);
        }
    }
    // Paint and run timers, but let no click or key start anything now.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace lumora
