#pragma once

#include "library/LibraryTreeModel.h"

#include <QElapsedTimer>
#include <QPointer>
#include <functional>

class QProgressDialog;
class QWidget;

namespace lumora {

// Keeps the window alive during an import that runs on the user-interface
// thread: for every page the importer files, now and then paints pending
// windows (user input waits) and, once the import takes longer than a
// moment, shows how many pages are done.
class ImportProgress final : public LibraryTreeObserver {
public:
    // `report` replaces the built-in progress box (the import dialog shows
    // progress in itself).
    ImportProgress(LibraryTreeModel& tree, QWidget* window,
                   std::function<void(int pages, const QString& label)> report = {});
    ~ImportProgress() override;
    ImportProgress(const ImportProgress&) = delete;
    ImportProgress& operator=(const ImportProgress&) = delete;

    int pages() const { return pages_; }

    void libraryInserted(LibraryItem* item) override;

    static constexpr int ShowAfterMs = 400;
    static constexpr int PumpEveryMs = 40;

private:
    LibraryTreeModel& tree_;
    QWidget* window_;
    std::function<void(int, const QString&)> report_;
    QPointer<QProgressDialog> box_;
    QElapsedTimer started_;
    qint64 lastPump_ = 0;
    int pages_ = 0;
};

} // namespace lumora
