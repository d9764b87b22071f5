/*
 * Draws the open page with a QPainter in this order: page colour or background picture, optional
 * colour-scheme bands, decoration pictures per paragraph, the characters of visible lines, then
 * bookmark ribbons. Drawing happens in page coordinates shifted up by the request's top. Fonts are
 * cached by face and pixel size. Each glyph is looked up across the matched face and fallback
 * faces, and consecutive glyphs are batched into glyph runs. In alternation mode, chooseColours
 * and pickScheme keep state across paragraphs and across calls: the running line count, the last
 * paragraph and the last scheme. They write the chosen scheme into colours_, and drawBlock takes
 * its text colour from there.
 */
#include "page/PagePainter.h"

#include "page/PageOffsets.h"

#include "page/ReadingFonts.h"
#include "settings/ColourSchemes.h"
#include "settings/PictureCatalogs.h"
#include "settings/ReaderSettings.h"

#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

namespace lumora {

namespace {

// Blocks this far above the window still get drawn (tall glyphs reach up).
constexpr int DrawnAbove = 28;
// Paragraphs more than this many units tall get bar and separator pictures. The next paragraph's
// height against this limit decides whether a paragraph's last line gets a line picture.
constexpr int TallParagraph = 80;
const QColor BracketHighlight(255, 232, 140);

// Any chunk that is not a group counts, whether or not it holds text.
bool isBlockLeaf(const Chunk* c)
{
    return c && !c->isGroup();
}

// The next character block after `block` inside `scope`, in document order.
Chunk* nextBlockIn(const Chunk* block, const Chunk* scope)
{
    // Moves to the next sibling or, at the end of a sibling chain, climbs to the parent and tries
    // its next. Reaching scope ends the search, so it never leaves the paragraph.
    const Chunk* c = block;
    while (c && c != scope) {
        if (Chunk* n = c->next) {
            if (Chunk* leaf = PageModel::firstBlock(n); isBlockLeaf(leaf))
                return leaf;
            c = n; // an empty group: go on after it
            continue;
        }
        c = c->parent;
    }
    return nullptr;
}

Chunk* firstBlockIn(Chunk* scope)
{
    // When firstBlock gives nothing usable, the search goes on after the scope's first child.
    Chunk* leaf = PageModel::firstBlock(scope);
    if (isBlockLeaf(leaf))
        return leaf;
    return scope && scope->firstChild ? nextBlockIn(scope->firstChild, scope) : nullptr;
}

int lineCount(Chunk* paragraph)
{
    int n = 0;
    for (Chunk* b = firstBlockIn(paragraph); b; b = nextBlockIn(b, paragraph))
        ++n;
    return n;
}

const Chunk* paragraphOf(const Chunk* chunk)
{
    // Climbs to the level-2 ancestor. A chunk at level 2 or above comes back unchanged, and so
    // does one without a parent.
    while (chunk && chunk->level > 2 && chunk->parent)
        chunk = chunk->parent;
    return chunk;
}

QString cellText(const CharCell& cell)
{
    // A nonzero low unit makes a two-unit string; otherwise the string is one unit.
    const QChar chars[2] = {QChar(cell.unit), QChar(cell.low)};
    return QString(chars, cell.low ? 2 : 1);
}

bool isOpenBracket(uint16_t u)
{
    return u == u'(' || u == 0xFF08;
}

bool isCloseBracket(uint16_t u)
{
    return u == u')' || u == 0xFF09;
}

} // namespace

QColor colourFromRef(int bgr)
{
    // The low byte is red, the next green and the third blue. For example, 0x0080FF gives red 255,
    // green 128, blue 0.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// A face at one pixel size: the matched font and the raw fonts its glyphs
// come from (the matched face first, then the installed CJK faces).
struct PagePainter::FontEntry {
    struct Glyph {
        int raw = -1; // index into raws; -1: no face has it
        quint32 index = 0;
    };
    QFont font;
    std::vector<QRawFont> raws;
    QHash<uint, Glyph> glyphs;
    std::unique_ptr<HalfWidthAdvances> advances; // made when layout first asks

    // Every lookup result is cached, misses included, so a character no face has is searched only
    // once. Glyph index 0 counts as missing, and the first raw font with a real index wins.
    Glyph glyph(const CharCell& cell)
    {
        // A pair packs its high unit above its low unit. A single unit is its own key.
        const uint key = cell.low ? (uint(cell.unit) << 16 | cell.low) : cell.unit;
        auto it = glyphs.constFind(key);
        if (it != glyphs.constEnd())
            return *it;
        const QChar chars[2] = {QChar(cell.unit), QChar(cell.low)};
        const int n = cell.low ? 2 : 1;
        Glyph found;
        for (size_t r = 0; r < raws.size() && found.raw < 0; ++r) {
            quint32 indexes[2] = {0, 0};
            int count = 2;
            if (raws[r].glyphIndexesForChars(chars, n, indexes, &count) && count >= 1 &&
                indexes[0] != 0) {
                found.raw = int(r);
                found.index = indexes[0];
            }
        }
        glyphs.insert(key, found);
        return found;
    }
};

// Glyphs of one raw font and colour waiting to be drawn in one call.
struct PagePainter::Run {
    // The run's glyph positions are absolute page coordinates, which is why flush draws at the
    // origin.
    const QRawFont* raw = nullptr;
    QList<quint32> indexes;
    QList<QPointF> positions;

    void flush(QPainter& painter)
    {
        // drawGlyphRun uses the pen that is set at flush time. drawBlock therefore flushes before
        // anything changes the pen.
        if (raw && !indexes.isEmpty()) {
            QGlyphRun run;
            run.setRawFont(*raw);
            run.setGlyphIndexes(indexes);
            run.setPositions(positions);
            painter.drawGlyphRun(QPointF(0, 0), run);
        }
        indexes.clear();
        positions.clear();
        raw = nullptr;
    }
    void add(QPainter& painter, const QRawFont* font, quint32 index, QPointF at)
    {
        // A change of raw font ends the run, so one call never mixes fonts.
        if (font != raw)
            flush(painter);
        raw = font;
        indexes.append(index);
        positions.append(at);
    }
};

PagePainter::PagePainter(ReaderSettings& settings, ColourSchemes& colours,
                         PictureCatalogs& catalogs)
    : settings_(settings), colours_(colours), catalogs_(catalogs)
{}

PagePainter::~PagePainter() = default;

int PagePainter::fontPixelSize(int size)
{
    // Sizes from a damaged page file must not make glyphs the size of a wall.
    constexpr int Largest = 600;
    const double tenths = std::trunc(7.5 * std::clamp(size, 0, Largest)) - 5;
    return std::clamp(int(std::lround(tenths / 10.0 * 96.0 / 72.0)), 1, Largest);
}

QString PagePainter::faceFor(const PageModel& page, const CharCell& cell)
{
    // Precedence: the paragraph's own face, then the page's view face, then the default for the
    // cell's width.
    const Chunk* paragraph = paragraphOf(cell.owner);
    if (paragraph && paragraph->fontName && !paragraph->fontName->isEmpty())
        return *paragraph->fontName;
    if (!page.viewFontName().isEmpty())
        return page.viewFontName();
    return cell.isFullWidth() ? ReadingFonts::fullWidthDefaultName()
                              : ReadingFonts::halfWidthDefaultName();
}

PagePainter::FontEntry& PagePainter::font(const QString& face, int pixelSize)
{
    // The NUL keeps a face name that ends in digits from running into the size.
    const QString key = face + QChar(u'\0') + QString::number(pixelSize);
    auto it = fonts_.find(key);
    if (it != fonts_.end())
        return **it;
    const ReadingFonts& fonts = ReadingFonts::system();
    auto entry = std::make_shared<FontEntry>();
    entry->font = fonts.font(face, pixelSize);
    // The matched face comes first, then each fallback family at the same pixel size and weight.
    // Invalid raw fonts are removed afterwards, so glyph indices into raws refer to the filtered
    // list.
    entry->raws.push_back(QRawFont::fromFont(entry->font));
    for (const QString& family : fonts.fallbackFamilies()) {
        QFont f(family);
        f.setPixelSize(pixelSize);
        f.setWeight(entry->font.weight());
        entry->raws.push_back(QRawFont::fromFont(f));
    }
    std::erase_if(entry->raws, [](const QRawFont& r) { return !r.isValid(); });
    // The hash holds shared pointers, so the returned reference stays valid when the hash grows.
    fonts_.insert(key, entry);
    return *entry;
}

const HalfWidthAdvances* PagePainter::halfWidthAdvances(const PageModel& page, const CharCell& cell)
{
    // Without a GUI application no fonts can be made, and layout gets nullptr.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    FontEntry& entry = font(faceFor(page, cell), fontPixelSize(cell.size));
    if (entry.advances)
        return entry.advances.get();
    // The advance of the very glyph drawCell draws, from the face that has it.
    auto table = std::make_unique<HalfWidthAdvances>();
    const QFontMetricsF metrics(entry.font);
    for (uint16_t u = 0; u < table->size(); ++u) {
        // Control ranges get −1 instead of an advance.
        if (u < 0x20 || (u >= 0x7F && u < 0xA0)) {
            (*table)[u] = -1;
            continue;
        }
        CharCell probe;
        probe.unit = u;
        const FontEntry::Glyph g = entry.glyph(probe);
        QPointF advance;
        // The advance comes from the same raw font drawBlock would draw with. A character no raw
        // font has uses the matched font's metrics instead.
        if (g.raw >= 0 && entry.raws[size_t(g.raw)].advancesForGlyphIndexes(&g.index, &advance, 1))
            (*table)[u] = float(advance.x());
        else
            (*table)[u] = float(metrics.horizontalAdvance(QChar(u)));
    }
    entry.advances = std::move(table);
    return entry.advances.get();
}

bool PagePainter::paintPage(QPainter& painter, PageModel& page, const PaintRequest& request)
{
    // A nested call returns false and draws nothing; painting_ is cleared once the outer paint
    // finishes.
    if (painting_)
        return false;
    painting_ = true;
    catalogs_.cache().beginPaint();

    const QRect surface(QPoint(0, 0), request.surface);
    // While alternating, the bands carry the colours and the picture beside
    // them stays as it is.
    catalogs_.cache().setTint(colours_.alternate ? std::nullopt
                                                 : tintForPage(colours_.bg, colours_.text));
    const QString& path = request.backgroundPicture;
    // The path only has to contain one of these extensions somewhere, not end with it.
    const bool pictureNamed = path.contains(QLatin1String(".jpg")) ||
                              path.contains(QLatin1String(".bmp")) ||
                              path.contains(QLatin1String(".tif"));
    const QImage* picture = pictureNamed ? &catalogs_.cache().picture(path, -1) : nullptr;
    const bool pictureShown = picture && !picture->isNull();
    // A picture that cannot be loaded shows the page colour instead.
    if (!pictureShown || picture->hasAlphaChannel())
        painter.fillRect(surface, colourFromRef(colours_.bg));
    // The picture is drawn over the whole surface, on top of the page colour when it has
    // transparency.
    if (pictureShown)
        catalogs_.cache().draw(painter, QRectF(surface), path, -1);

    const int top = request.top;
    const int bottom = top + request.surface.height();
    painter.save();
    // After this shift, a page y equal to top lands on the surface's first row. For example, top
    // 500 draws y 500 at row 0.
    painter.translate(0, -top);
    if (page.body()) {
        if (colours_.alternate) {
            // Schemes are chosen before anything is drawn, so that each
            // paragraph lies on its own scheme's background.
            chooseVisibleColours(page, top, bottom);
            // Over a picture the bands cover the text column only, so that
            // every scheme's text stands on its own background and the
            // picture still shows beside it.
            const int pad = page.textSize();
            // With body x 40 and text size 28, the band starts at 12 and ends 28 past
            // decorationRight.
            const int left = pictureShown ? int(page.body()->x) - pad : 0;
            const int right = pictureShown ? decorationRight(page) + pad : request.surface.width();
            fillSchemeBands(painter, page, top, bottom, left, right);
        }
        // Pictures go down before the text so characters lie over them, and bookmark ribbons come
        // last, over both.
        drawDecorations(painter, page, page.body()->firstChild, top, bottom);
        paintBlocks(painter, page, top, bottom);
        drawBookmarkMarks(painter, page, top, bottom);
    }
    painter.restore();
    painting_ = false;
    return true;
}

QRect PagePainter::bookmarkMarkRect(const PageModel& page, const Chunk& line)
{
    // With text size 28, the ribbon is 14 wide and sits at body x − 14 − 9, but never left of 1.
    // Its height is the line's height less the row spacing, and at least 14.
    const int size = std::max(6, page.textSize() / 2);
    const int height = std::max(size, int(line.bottom - line.y) - page.rowSpacing());
    const int x = std::max(1, int(page.body()->x) - size - std::max(3, page.textSize() / 3));
    return QRect(x, int(line.y), size, height);
}

void PagePainter::drawBookmarkMarks(QPainter& painter, const PageModel& page, int top, int bottom)
{
    if (bookmarks_.empty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A ribbon in a red that stands out on light and dark pages alike.
    painter.setBrush(QColor(0xD0, 0x40, 0x30));
    // blocksAtTextOffsets gives each line once, so several bookmarks on one line draw a single
    // ribbon.
    for (const Chunk* line : blocksAtTextOffsets(page, bookmarks_)) {
        if (line->bottom < top || line->y > bottom)
            continue;
        const QRectF r = bookmarkMarkRect(page, *line);
        // The last three corners cut a V into the bottom edge, half the ribbon's width deep.
        const QPointF notch(r.center().x(), r.bottom() - r.width() / 2);
        painter.drawPolygon(
            QPolygonF{r.topLeft(), r.topRight(), r.bottomRight(), notch, r.bottomLeft()});
    }
    painter.restore();
}

void PagePainter::drawDecorations(QPainter& painter, PageModel& page, Chunk* paragraph, int top,
                                  int bottom)
{
    const Chunk* body = page.body();
    if (!body)
        return;
    // Any chunk can be passed. It is raised to its paragraph, and drawing goes on through that
    // paragraph's following siblings.
    while (paragraph && paragraph->level > 2 && paragraph->parent)
        paragraph = paragraph->parent;
    const double right = decorationRight(page);
    const std::optional<PictureTint> pageTint = tintForPage(colours_.bg, colours_.text);
    for (Chunk* p = paragraph; p; p = p->next) {
        // Paragraphs come in ascending y, so the first one below the window ends the loop.
        if (p->bottom < top)
            continue;
        if (p->y > bottom)
            break;
        // Each paragraph's pictures get the tint of its own scheme.
        catalogs_.cache().setTint(paragraphTint(p, pageTint));
        const Chunk* following = p->next;
        // Worked case: when the next paragraph is more than 80 tall, this paragraph's last line
        // gets no line picture. When there is no next paragraph, every line gets one.
        const bool lastLine = !(following && following->bottom - following->y > TallParagraph);
        const bool tall = p->bottom - p->y > TallParagraph;
        if (tall) {
            // −1 means not chosen yet. A random index is chosen once and stored on the paragraph,
            // so repaints draw the same picture. It stays −1 while the catalog is empty.
            if (p->barIndex == -1 && catalogs_.size(PictureKind::Bar) > 0)
                p->barIndex = catalogs_.randomIndex(PictureKind::Bar);
            if (p->barIndex >= 0)
                catalogs_.drawBarPictures(painter, body->x, p->y, right,
                                          p->bottom - page.paraSpacing(), p->barIndex, settings_);
        }
        const bool haveLines = catalogs_.size(PictureKind::Line) > 0;
        if (p->linePictureIndex == -1 && haveLines)
            p->linePictureIndex = catalogs_.randomIndex(PictureKind::Line);
        if (tall) {
            if (p->separatorIndex == -1 && haveLines)
                p->separatorIndex = catalogs_.randomIndex(PictureKind::Line);
            if (p->separatorIndex >= 0)
                catalogs_.drawLinePicture(painter, body->x, p->y - page.paraSpacing() / 2 - 2,
                                          body->right, p->bottom - page.rowSpacing(),
                                          p->separatorIndex, true, settings_);
        }
        for (Chunk* line = firstBlockIn(p); line; line = nextBlockIn(line, p)) {
            Chunk* after = nextBlockIn(line, p);
            if (!after && !lastLine)
                break;
            if (line->y > bottom)
                break;
            if (line->bottom >= top)
                catalogs_.drawLinePicture(painter, body->x, line->y, body->right,
                                          line->bottom - page.rowSpacing(), p->linePictureIndex,
                                          false, settings_);
        }
    }
}

void PagePainter::paintBlocks(QPainter& painter, PageModel& page, int top, int bottom)
{
    // The bracket pair is worked out again on every paint from the caret's current place.
    brackets_ = bracketPairAround(page);
    for (Chunk* p = page.body()->firstChild; p; p = p->next) {
        // Only groups are skipped whole here. A leaf paragraph is judged by its block's y below.
        if (p->bottom < top - DrawnAbove && p->isGroup())
            continue;
        if (p->y > bottom)
            return;
        for (Chunk* block = firstBlockIn(p); block; block = nextBlockIn(block, p)) {
            if (block->y > bottom)
                return;
            if (block->y < top - DrawnAbove)
                continue;
            // The paragraph already has its scheme from chooseVisibleColours. Calling again
            // re-picks that scheme, which sets colours_.text for this block. Without alternation
            // the index is cleared, so a later switch chooses anew.
            if (colours_.alternate)
                chooseColours(page, p);
            else
                p->schemeIndex = -1;
            drawBlock(painter, page, block);
        }
    }
}

void PagePainter::chooseVisibleColours(PageModel& page, int top, int bottom)
{
    // The paragraphs paintBlocks draws, in its order, so that the running
    // count of lines is the same.
    for (Chunk* p = page.body()->firstChild; p; p = p->next) {
        if (p->bottom < top - DrawnAbove && p->isGroup())
            continue;
        if (p->y > bottom)
            return;
        for (Chunk* block = firstBlockIn(p); block; block = nextBlockIn(block, p)) {
            if (block->y > bottom)
                return;
            if (block->y >= top - DrawnAbove) {
                chooseColours(page, p);
                break;
            }
        }
    }
}

int PagePainter::decorationRight(const PageModel& page)
{
    // With margin 20 and width 1000 this is 1040, unless the body reaches further right.
    return std::max(page.marginLeft() + page.pageWidth() + 20, page.body()->right);
}

std::optional<PictureTint> PagePainter::paragraphTint(const Chunk* paragraph,
                                                      const std::optional<PictureTint>& pageTint)
{
    const auto& schemes = colours_.schemes;
    const int index = paragraph->schemeIndex;
    // Without alternation, or with an index outside the scheme list, the page's own tint is used.
    if (!colours_.alternate || index < 0 || index >= int(schemes.size()))
        return pageTint;
    return tintForPage(schemes[size_t(index)].Bg, schemes[size_t(index)].Text);
}

void PagePainter::fillSchemeBands(QPainter& painter, const PageModel& page, int top, int bottom,
                                  int left, int right)
{
    const auto& schemes = colours_.schemes;
    const Chunk* first = page.body()->firstChild;
    for (const Chunk* p = first; p; p = p->next) {
        if (p->y > bottom)
            break;
        // A paragraph's band reaches down to the next one; the first and the
        // last take the page's margins above and below them.
        const int from = p == first ? top : p->y;
        // The last paragraph's band runs one past the window's bottom.
        const int to = p->next ? p->next->y : bottom + 1;
        // Bands wholly above the window are skipped, and so are paragraphs without a valid scheme.
        if (to <= top || p->schemeIndex < 0 || p->schemeIndex >= int(schemes.size()))
            continue;
        painter.fillRect(QRect(left, from, right - left, to - from),
                         colourFromRef(schemes[size_t(p->schemeIndex)].Bg));
    }
}

void PagePainter::chooseColours(PageModel& page, Chunk* paragraph)
{
    (void)page;
    // Worked example for paragraphs of 5, 6 and 4 lines: the counts run 5, 11, 15. The first takes
    // scheme 0, the second keeps it, and the third moves to the next scheme while the count
    // returns to 0.
    Chunk* f = paragraph;
    if (f->schemeIndex != -1) {
        alternateParagraph_ = f;
        f->schemeIndex = pickScheme(f->schemeIndex);
        return;
    }
    // A paragraph already counted adds no lines a second time.
    if (f == alternateParagraph_)
        return;
    alternateLines_ += lineCount(f);
    alternateParagraph_ = f;
    if (alternateLines_ > 14) {
        // An index past the list is handled by pickScheme, which takes the one after the last
        // picked or wraps to 0.
        f->schemeIndex = pickScheme(f->prev ? f->prev->schemeIndex + 1 : 0);
        alternateLines_ = 0;
    } else if (f->prev) {
        f->schemeIndex = f->prev->schemeIndex;
    } else {
        f->schemeIndex = pickScheme(0);
    }
}

int PagePainter::pickScheme(int index)
{
    // With fewer than two schemes there is no alternation, and −1 leaves paragraphs on the page
    // colours.
    const int n = int(colours_.schemes.size());
    if (n < 2)
        return -1;
    if (index < 0 || index >= n) {
        index = lastPicked_ + 1;
        if (index < 0 || index >= n)
            index = 0;
    }
    // Choosing a scheme also makes it the current drawing colours in colours_.
    colours_.bg = colours_.schemes[size_t(index)].Bg;
    colours_.text = colours_.schemes[size_t(index)].Text;
    lastPicked_ = index;
    return index;
}

void PagePainter::resetAlternation()
{
    // Clears the running line count and last paragraph, so the next counting starts from zero.
    alternateParagraph_ = nullptr;
    alternateLines_ = 0;
}

BracketPair bracketPairAround(const PageModel& page)
{
    BracketPair pair;
    const CharCell* caret = page.caret();
    if (!caret || !page.current())
        return pair;
    int depth = 0;
    // Scans backward from the cell before the caret, skipping nested pairs by depth. In
    // "(a(b)c|d)", ")" raises the depth, the inner "(" lowers it, and the outer "(" is taken.
    for (const CharCell* c = caret->prev; c; c = c->prev) {
        if (isCloseBracket(c->unit)) {
            ++depth;
        } else if (isOpenBracket(c->unit)) {
            if (depth == 0) {
                pair.open = c;
                break;
            }
            --depth;
        }
    }
    if (!pair.open)
        return pair;
    depth = 0;
    // Scans forward from the caret itself with the same depth rule.
    for (const CharCell* c = caret; c; c = c->next) {
        if (isOpenBracket(c->unit)) {
            ++depth;
        } else if (isCloseBracket(c->unit)) {
            if (depth == 0) {
                pair.close = c;
                break;
            }
            --depth;
        }
    }
    // A pair without its close is not highlighted at all.
    if (!pair.close)
        pair.open = nullptr;
    return pair;
}

void PagePainter::drawBlock(QPainter& painter, const PageModel& page, Chunk* block)
{
    // Fonts need the GUI application; a headless caller gets the decorations.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    // colours_.text holds the scheme that chooseColours just picked for this paragraph.
    textColour_ = colourFromRef(colours_.text);
    painter.setPen(textColour_);
    const Chunk* paragraph = paragraphOf(block);
    const QString paragraphFace =
        paragraph && paragraph->fontName && !paragraph->fontName->isEmpty() ? *paragraph->fontName
                                                                            : page.viewFontName();
    Run run;
    FontEntry* entry = nullptr;
    QString entryFace;
    int entrySize = -1;
    for (const CharCell* cell = block->firstCell; cell; cell = cell->next) {
        const bool full = cell->isFullWidth();
        // These cells are not drawn at all.
        if (cell->unit == EndOfLineMark || cell->unit == 8)
            continue;
        // Layout gave every cell the width it is drawn at: half-width
        // characters their font's advances, so that none overlaps the next.
        const QRectF rect(QPointF(cell->x + 1, cell->y + 1),
                          QPointF(cell->right - 1, cell->bottom - 1));

        const bool highlighted = cell == brackets_.open || cell == brackets_.close;
        const bool atPoint = cell->unit == u'&' || cell->unit == u'_' || cell->unit == u'j';
        // Tags above 19 count as their value less 20, so tag 21 draws like tag 1.
        const int k = cell->tag > 19 ? cell->tag - 20 : cell->tag;
        if (cell->selected || highlighted || k == 4) {
            // The run is flushed first so earlier glyphs are drawn before the special cell changes
            // the pen.
            run.flush(painter);
            drawSpecial(painter, page, *cell, rect, highlighted);
        } else {
            const QString& face = !paragraphFace.isEmpty() ? paragraphFace
                                  : full                   ? ReadingFonts::fullWidthDefaultName()
                                                           : ReadingFonts::halfWidthDefaultName();
            const int pixels = fontPixelSize(cell->size);
            // A font entry is fetched again only when the face or pixel size changes between
            // cells.
            if (!entry || pixels != entrySize || face != entryFace) {
                entry = &font(face, pixels);
                entryFace = face;
                entrySize = pixels;
            }
            const FontEntry::Glyph g = entry->glyph(*cell);
            if (g.raw >= 0) {
                const QRawFont& raw = entry->raws[size_t(g.raw)];
                const double ascent = raw.ascent(), descent = raw.descent();
                // Cells other than these three characters are centred. For a rect height of 28
                // with ascent 22 and descent 6, the baseline is top + 0 + 22.
                const double baseline =
                    atPoint ? rect.top() - 2 + ascent
                            : rect.top() + (rect.height() - ascent - descent) / 2 + ascent;
                run.add(painter, &raw, g.index, QPointF(rect.left(), baseline));
            } else {
                // No raw font has the glyph, so drawText is left to Qt's own font matching.
                run.flush(painter);
                painter.setFont(entry->font);
                const QString text = cellText(*cell);
                painter.drawText(
                    rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                    text);
            }
        }
        // A tag mark is drawn over the cell for every kind except 0 and 4.
        if (k != 0 && k != 4 && cell->tag != 20) {
            run.flush(painter);
            drawTagMark(painter, *cell, rect, textColour_);
        }
    }
    run.flush(painter);
}

void PagePainter::drawSpecial(QPainter& painter, const PageModel& page, const CharCell& cell,
                              const QRectF& rect, bool highlighted)
{
    const QString face = faceFor(page, cell);
    FontEntry& entry = font(face, fontPixelSize(cell.size));
    const QString text = cellText(cell);
    painter.save();
    painter.setFont(entry.font);
    const int k = cell.tag > 19 ? cell.tag - 20 : cell.tag;
    const QFontMetricsF metrics(entry.font);
    // Selection wins over kind 4, and kind 4 wins over the bracket highlight.
    if (cell.selected) {
        painter.fillRect(rect, Qt::black);
        painter.setPen(Qt::white);
        painter.drawText(
            rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
    } else if (k == 4) {
        painter.fillRect(rect, Qt::black);
        painter.setPen(Qt::white);
        painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
    } else if (highlighted) {
        // The highlight box is sized by the font's metrics and raised 2 pixels, not by the cell
        // rect.
        const QRectF box(rect.left(), rect.top() - 2, metrics.horizontalAdvance(text),
                         metrics.height());
        painter.fillRect(box, BracketHighlight);
        painter.setPen(textColour_);
        painter.drawText(QPointF(rect.left(), rect.top() - 2 + metrics.ascent()), text);
    }
    painter.restore();
    painter.setPen(textColour_);
}

void PagePainter::drawTagMark(QPainter& painter, const CharCell& cell, const QRectF& rect,
                              QColor text)
{
    const int k = cell.tag > 19 ? cell.tag - 20 : cell.tag;
    // q is a quarter of the cell's height. corner is the q-by-q square in the cell's bottom-right,
    // and mid holds the centres of its four edges.
    const double q = rect.height() / 4;
    const QRectF corner(rect.right() - q, rect.bottom() - q, q, q);
    const QPointF mid[4] = {{rect.center().x(), rect.top()},
                            {rect.right(), rect.center().y()},
                            {rect.center().x(), rect.bottom()},
                            {rect.left(), rect.center().y()}};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(text, 1));
    painter.setBrush(Qt::NoBrush);
    // The diamond joins the edge centres, pushed outward by grow. Kind 11 draws a second one 2
    // pixels larger.
    const auto diamond = [&](double grow) {
        const QPointF d[4] = {mid[0] + QPointF(0, -grow), mid[1] + QPointF(grow, 0),
                              mid[2] + QPointF(0, grow), mid[3] + QPointF(-grow, 0)};
        painter.drawPolygon(d, 4);
    };
    const auto leftArc = [&] {
        // Qt measures arc angles in sixteenths of a degree. This draws the left half from 90°
        // through 180°, and rightArc the mirrored right half.
        painter.drawArc(rect.adjusted(-2, 0, -rect.width() / 2, 0), 90 * 16, 180 * 16);
    };
    const auto rightArc = [&] {
        painter.drawArc(rect.adjusted(rect.width() / 2, 0, 2, 0), -90 * 16, 180 * 16);
    };
    switch (k) {
    case 1:
        painter.drawEllipse(corner.adjusted(1, 1, -1, -1));
        break;
    case 2:
        painter.setBrush(text);
        painter.drawEllipse(QRectF(corner.left() + q / 3, corner.top(), q / 3, q / 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(corner.adjusted(0, q / 3, 0, 0), 180 * 16, 180 * 16);
        break;
    case 3: {
        painter.setBrush(text);
        painter.drawChord(QRectF(corner.left(), corner.top(), q, q), 180 * 16, 180 * 16);
        break;
    }
    case 6:
        leftArc();
        rightArc();
        break;
    case 7:
        diamond(0);
        break;
    case 8:
        painter.drawRoundedRect(rect, 10, 10);
        break;
    case 9:
        leftArc();
        break;
    case 10:
        rightArc();
        break;
    case 11:
        diamond(0);
        diamond(2);
        break;
    case 12:
        painter.drawRoundedRect(rect, 10, 10);
        painter.drawRoundedRect(rect.adjusted(-2, -2, 2, 2), 10, 10);
        break;
    case 13:
        painter.drawEllipse(rect);
        break;
    // Any other kind leaves the cell without a mark.
    default:
        break;
    }
    painter.restore();
}

} // namespace lumora
