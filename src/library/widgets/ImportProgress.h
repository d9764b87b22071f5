#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <functional>

namespace lumora {

class LibraryTreeModel;
struct ImportStep;

// Keeps the window answering during an import that runs on the
// user-interface thread. The importer tells it after every page (step() is
// its watcher); every PumpEveryMs it shows the progress line and lets
// pending events run. Meanwhile input reaches only the panel with the 取消
// button, and the library tree holds still until the import is over.
class ImportProgress final : public QObject {
    Q_OBJECT
public:
    // `report` and `panel`: the import dialog shows the line and the share
    // of the text in itself and holds the 取消 button. Without them a
    // progress box of our own appears once the import takes longer than
    // ShowAfterMs.
    ImportProgress(LibraryTreeModel& tree, QWidget* window,
                   std::function<void(const QString& line, int percent)> report = {},
                   QWidget* panel = nullptr);
    ~ImportProgress() override;
    ImportProgress(const ImportProgress&) = delete;
    ImportProgress& operator=(const ImportProgress&) = delete;

    // The importer's watcher: false once the reader has cancelled.
    bool step(const ImportStep& step);
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }
    // The box shown for an import without a panel (nullptr until shown).
    QProgressDialog* box() const { return box_; }

    // "正在导入《书名》：第 3/120 章，已完成 2%".
    static QString progressLine(const ImportStep& step);

    static constexpr int ShowAfterMs = 400;
    static constexpr int PumpEveryMs = 100;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(const QString& line, int percent);

    LibraryTreeModel& tree_;
    QWidget* window_;
    std::function<void(const QString&, int)> report_;
    QPointer<QWidget> panel_;
    QPointer<QProgressDialog> box_;
    QElapsedTimer started_;
    qint64 lastPump_ = -PumpEveryMs;
    bool cancelled_ = false;
};

} // namespace lumora
