#pragma once

#include "frame/ReadingStatus.h"
#include "library/LibraryTreeModel.h"
#include "library/ReadingPlaces.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

class QLabel;

namespace lumora {

class MainWindow;

// What the window remembers between runs and shows about where the reader
// is: the reading places (kept per page by the chapter switcher), the page
// that was open, the window's geometry, the splitter and the expanded
// folders; and the status bar's "第 n / N 章" with the share read.
class ReadingSession : public QObject, public LibraryTreeObserver {
    Q_OBJECT
public:
    // The folder the first start opens.
    static QString guideBookName(); // "使用指南"

    ReadingSession(MainWindow& window, const QString& appDir);
    ~ReadingSession() override;

    ReadingPlaces& places() { return places_; }
    QLabel* placeLabel() const { return label_; }

    // Start: the expanded folders, then the page that was open at its place,
    // or on the very first start the guide's first chapter.
    void restoreLibrary();
    // The window's geometry and splitter from the settings; false when none
    // are stored (the first start keeps the default sizes).
    bool restoreWindow();
    // Close: the open page's place, the open page, the window's state; the
    // places file is written now, the settings with the others at exit.
    bool store(); // false when the reading places could not be written

    // The expanded folders, relative to the library, parents first.
    QStringList expandedFolders() const;

    void librarySelectionChanged(LibraryItem*) override { showPlace(); }

private:
    void showPlace();
    void saveSoon();

    MainWindow& window_;
    ReadingPlaces places_;
    bool hadPlaces_ = false;
    QLabel* label_ = nullptr;
    QTimer saveTimer_;
};

} // namespace lumora
