#pragma once

#include "page/PageModel.h"

#include <QString>

namespace lumora {

// Writes the page tree as the XML document of a page file: every group,
// block and character with its attributes, text escaped so that it reads
// back as itself.
class DocumentSink;

class PageDocumentWriter {
public:
    explicit PageDocumentWriter(const PageModel& page) : page_(page) {}

    // The document, and the number of counted characters ("Count_Input")
    // when `countedOut` is given.
    QString write(int* countedOut);

private:
    void writeGroup(const Chunk* g, bool topLevel);
    void writeChild(const Chunk* c);
    void sizeAttribute(const Chunk* block);
    void writeBlock(const Chunk* block);
    // The characters [from, to) cut into runs of equal tag, counted as they
    // go. Literal text that the reader would take for markup is written so
    // that it reads back as itself: "[T" in untagged text as the tag-0 span
    // "[T0][T[/T]", and "[/" inside a tagged span by closing the span after
    // the "[" and opening it again before the "/". False when a character's
    // frame style is not `style`.
    bool writeText(const CharCell* from, const CharCell* to, int16_t style);

    const PageModel& page_;
    DocumentSink* out_ = nullptr;
    int counted_ = 0;
};

} // namespace lumora
