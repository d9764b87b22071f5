#pragma once

#include "page/CellMetrics.h"
#include "page/PageModel.h"
#include "settings/PictureCatalogs.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QRawFont>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace lumora {

struct ReaderSettings;
struct ColourSchemes;

// One paint of the page onto the view's off-screen surface: the surface's x
// axis is the page's logical x, its y axis the window's y.
struct PaintRequest {
    int top = 0;               // logical y of the window's top edge
    QSize surface;             // size of the surface the painter draws on
    QString backgroundPicture; // full path, or empty for the page colour
};

// Colours are 0x00BBGGRR, as the colour store keeps them.
QColor colourFromRef(int bgr);

// The round brackets (half- or full-width) that enclose the caret within its
// line, drawn highlighted; both null when there is no such pair.
struct BracketPair {
    const CharCell* open = nullptr;
    const CharCell* close = nullptr;
    bool operator==(const BracketPair&) const = default;
};
BracketPair bracketPairAround(const PageModel& page);

// Draws a laid-out page: background picture or colour, the decoration
// pictures of the visible paragraphs, then the visible characters. Decoded
// pictures and fonts are cached between paints (pictures are re-checked
// against the disk on every paint), so a paint costs drawing, not decoding.
class PagePainter : public CellMetrics {
public:
    PagePainter(ReaderSettings& settings, ColourSchemes& colours, PictureCatalogs& catalogs);
    ~PagePainter() override;
    PagePainter(const PagePainter&) = delete;
    PagePainter& operator=(const PagePainter&) = delete;

    // False, drawing nothing, when a paint is already running.
    bool paintPage(QPainter& painter, PageModel& page, const PaintRequest& request);

    // Bars, separators and line pictures of the paragraphs from `paragraph`
    // on that meet the window rows [top, bottom] (logical y). The painter
    // draws in logical coordinates.
    void drawDecorations(QPainter& painter, PageModel& page, Chunk* paragraph, int top, int bottom);

    // One character into its cell (painter in logical coordinates).
    void drawCell(QPainter& painter, const PageModel& page, const CharCell& cell);

    // Makes scheme `index` the page's colours while alternating; the index
    // used, or -1 with fewer than two schemes.
    int pickScheme(int index);

    // The page-text offsets of the open page's bookmarks (ascending): a small
    // mark in the left margin beside each of their lines.
    void setBookmarkOffsets(std::vector<qsizetype> offsets) { bookmarks_ = std::move(offsets); }
    const std::vector<qsizetype>& bookmarkOffsets() const { return bookmarks_; }
    // The mark's rectangle beside a line (logical coordinates).
    static QRect bookmarkMarkRect(const PageModel& page, const Chunk& line);

    // Forgets the paragraph whose colours were chosen last (a page was
    // closed; its chunks are gone).
    void resetAlternation();

    // Half-width characters are as wide as the glyphs drawCell draws.
    const HalfWidthAdvances* halfWidthAdvances(const PageModel& page,
                                               const CharCell& cell) override;

    // The face a cell is drawn in before fallback.
    static QString faceFor(const PageModel& page, const CharCell& cell);
    // Pixel size of the font of a cell of `size` pixels: (7.5 x size - 5)
    // tenths of a point at 96 dots per inch.
    static int fontPixelSize(int size);

private:
    struct FontEntry;
    struct Run;
    FontEntry& font(const QString& face, int pixelSize);
    void paintBlocks(QPainter& painter, PageModel& page, int top, int bottom);
    void chooseColours(PageModel& page, Chunk* paragraph);
    void chooseVisibleColours(PageModel& page, int top, int bottom);
    // Each visible paragraph's band, from `left` to `right`, in its scheme's
    // background.
    void fillSchemeBands(QPainter& painter, const PageModel& page, int top, int bottom, int left,
                         int right);
    // Right edge of the bars and of the text column.
    static int decorationRight(const PageModel& page);
    // The colours a paragraph's pictures are recoloured for.
    std::optional<PictureTint> paragraphTint(const Chunk* paragraph,
                                             const std::optional<PictureTint>& pageTint);
    void drawBlock(QPainter& painter, const PageModel& page, Chunk* block);
    void drawSpecial(QPainter& painter, const PageModel& page, const CharCell& cell,
                     const QRectF& rect, bool highlighted);
    void drawTagMark(QPainter& painter, const CharCell& cell, const QRectF& rect, QColor text);
    void drawBookmarkMarks(QPainter& painter, const PageModel& page, int top, int bottom);

    ReaderSettings& settings_;
    ColourSchemes& colours_;
    PictureCatalogs& catalogs_;
    QHash<QString, std::shared_ptr<FontEntry>> fonts_;
    QColor textColour_;
    bool painting_ = false;
    // Alternation: the paragraph whose colours were chosen last, the lines
    // counted since the last change and the scheme picked last.
    const Chunk* alternateParagraph_ = nullptr;
    int alternateLines_ = 0;
    int lastPicked_ = -1;
    // The bracket pair around the caret, highlighted while drawn.
    BracketPair brackets_;
    std::vector<qsizetype> bookmarks_;
};

} // namespace lumora
