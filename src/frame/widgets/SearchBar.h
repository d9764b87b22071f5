#pragma once

#include "library/BackgroundSearch.h"

#include <QTimer>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTreeView;

namespace lumora {

// The search bar over the page view: a field, the scope (the open book or
// the whole library), "精确匹配" (exact match; off, the search ignores case,
// full and half width and the line breaks of hard-wrapped text) and the hits
// with book, chapter and context, filled while the search runs on its
// worker. Typing cancels the search under way and starts again after a short
// pause. Choosing a hit (Enter, a click, F3) asks the window to show it.
class SearchBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int PauseMillis = 250;
    enum Scope { ThisBook = 0, WholeLibrary = 1 };

    SearchBar(const QString& libraryRoot, const QString& cacheFolder, QWidget* parent = nullptr);
    ~SearchBar() override;

    // The folder "this book" means now: the open page's book; empty when no
    // page is open (the whole library is searched then).
    void setBookProvider(std::function<QString()> currentBook)
    {
        currentBook_ = std::move(currentBook);
    }
    // Runs before every search: the window saves the open page, so that the
    // search finds what the reader sees.
    void setBeforeSearch(std::function<void()> before) { beforeSearch_ = std::move(before); }
    // How the list shows names and contexts (the page's 简繁 view); the
    // hits keep the pages' own text and offsets.
    void setTextDisplay(std::function<QString(const QString&)> display);

    // Ctrl+F: shows the bar with the field focused and its text selected.
    void openBar();
    // Esc: hides the bar and stops the search; the hits stay for F3.
    void closeBar();
    // F3 / Shift+F3: the hit after (before) the current one, across
    // chapters, wrapping at the ends. False when there is no hit.
    bool goToNext();
    bool goToPrevious();
    // Searches the field's text at once, without the typing pause.
    void searchNow() { startSearch(); }

    QLineEdit* field() const { return field_; }
    QComboBox* scopeBox() const { return scope_; }
    QCheckBox* exactBox() const { return exact_; }
    QTreeView* resultList() const { return results_; }
    QLabel* statusLabel() const { return status_; }
    const QList<SearchHit>& hits() const { return hits_; }
    int currentHit() const { return current_; }
    bool isSearching() const { return engine_.isRunning() || pause_.isActive(); }
    BackgroundSearch& engine() { return engine_; }

    // The texts the bar shows.
    static QString searchingText();        // "正在搜索…"
    static QString noHitText();            // "没有找到"
    static QString hitCountText(int hits); // "共 n 处"

Q_SIGNALS:
    // The reader chose a hit: the window opens its page, scrolled to it, with
    // the `length` units from its offset highlighted (the hit's own length:
    // a loose match may cover more of the page than the query's units).
    void hitChosen(const lumora::SearchHit& hit, qsizetype length);
    void closed();
    // A search has delivered all its hits.
    void searchFinished(int hits);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textEdited();
    void startSearch();
    void enterPressed();
    void addHits(int search, const QList<SearchHit>& hits);
    void finish(int search, int total);
    void choose(int index);
    QString scopeFolder() const;

    QString libraryRoot_;
    BackgroundSearch engine_;
    QLineEdit* field_ = nullptr;
    QComboBox* scope_ = nullptr;
    QCheckBox* exact_ = nullptr;
    QLabel* status_ = nullptr;
    QTreeView* results_ = nullptr;
    class HitModel;
    HitModel* model_ = nullptr;
    QTimer pause_;
    QList<SearchHit> hits_;
    QString query_; // the text the hits are for
    int current_ = -1;
    bool chooseFirst_ = false; // Enter came before the first hit
    std::function<QString()> currentBook_;
    std::function<void()> beforeSearch_;
};

} // namespace lumora
