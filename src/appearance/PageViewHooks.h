#pragma once

#include <QString>
#include <functional>

namespace lumora {

class PageModel;
class ReaderContext;

// What the appearance dialogs need from the page view, given as callbacks so
// that the dialogs know nothing of the view's class. Every callback may be
// left empty; the dialogs then skip that step.
struct PageViewHooks {
    // The view's page model; a page is open when its body exists. Its
    // textSize, rowSpacing, paraSpacing and viewFontName are the view's text
    // settings the preset dialog edits.
    PageModel* page = nullptr;
    // The reader's settings, colour schemes and catalogs the dialogs change.
    ReaderContext* context = nullptr;

    // Redraw the whole page view.
    std::function<void()> repaint;
    // "随机换竖栏" and "随机换横栏": forget the chosen bar / line pictures.
    std::function<void()> randomBars;
    std::function<void()> randomLines;
    // The view's background picture (full path, or empty for none).
    std::function<void(const QString&)> setBackgroundPicture;
    // "增大页面宽度" (+50) and "减小页面宽度" (-50).
    std::function<void(int delta)> changePageWidth;
    // After the preset dialog changed the text settings in the page model:
    // lets the view keep its own copy in step.
    std::function<void()> textSettingsChanged;
    // After a re-layout by a dialog: the view places its caret and scroll
    // bars again.
    std::function<void()> pageLaidOut;
    // Runs a change that cuts the page into lines anew and keeps the
    // reader's place in view: the first character shown stays at the top,
    // and a caret that was in sight stays in sight.
    std::function<void(const std::function<void()>& change)> keepingPlace;
};

} // namespace lumora
