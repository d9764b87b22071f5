/*
 * Reads a page's chunk tree without changing it. The first and last leaves are found by
 * descending, and the next or previous chunk in order is the sibling of the nearest ancestor that
 * has one. Emptiness is decided recursively, and line and paragraph text is joined from the cells'
 * code units.
 */
#include "page/ChunkNavigation.h"

namespace lumora {

Chunk* ChunkNavigation::firstBlock(Chunk* chunk)
{
    while (chunk && chunk->isGroup())
        chunk = chunk->firstChild;
    return chunk;
}

Chunk* ChunkNavigation::lastLeaf(Chunk* chunk)
{
    // Each round follows the group's child chain to its end, taking rowNext before next, and then
    // descends into that child. A group with no children is returned as it is.
    while (chunk && chunk->isGroup() && chunk->firstChild) {
        Chunk* c = chunk->firstChild;
        while (Chunk* n = c->rowNext ? c->rowNext : c->next)
            c = n;
        chunk = c;
    }
    return chunk;
}

CharCell* ChunkNavigation::lastCell(const Chunk* block)
{
    if (!block)
        return nullptr;
    if (block->kind == ChunkCharPicture || block->kind == ChunkPicture)
        return block->firstCell;
    return block->lastCell;
}

Chunk* ChunkNavigation::nextInOrder(const Chunk* chunk)
{
    // A chunk with no next passes the question to its parent; reaching the body, which has no
    // parent, ends the walk with null.
    while (chunk && chunk->parent) {
        if (chunk->next)
            return chunk->next;
        chunk = chunk->parent;
    }
    return nullptr;
}

Chunk* ChunkNavigation::prevInOrder(const Chunk* chunk)
{
    while (chunk && chunk->parent) {
        if (chunk->prev)
            return chunk->prev;
        chunk = chunk->parent;
    }
    return nullptr;
}

bool ChunkNavigation::isEmptyChunk(const Chunk* chunk)
{
    if (!chunk)
        return true;
    switch (chunk->kind) {
    case ChunkText:
        // A line with no cells, or with a single cell, counts as empty.
        return !chunk->firstCell || !chunk->firstCell->next;
    case ChunkGroup:
        for (const Chunk* c = chunk->firstChild; c; c = c->following())
            if (!isEmptyChunk(c))
                return false;
        return true;
    default:
        return false;
    }
}

namespace {

void appendCellText(QString& out, const CharCell* cell)
{
    out.append(QChar(cell->unit));
    if (cell->isHighSurrogate() && cell->low)
        out.append(QChar(cell->low));
}

} // namespace

QString ChunkNavigation::blockText(const Chunk* block)
{
    QString out;
    if (!block || !block->isText())
        return out;
    for (const CharCell* c = block->firstCell; c; c = c->next) {
        // Only an end-of-line mark in the last cell is dropped.
        if (c == block->lastCell && c->isEndOfLine())
            break;
        appendCellText(out, c);
    }
    return out;
}

QString ChunkNavigation::paragraphText(const Chunk* paragraph)
{
    QString out;
    if (!paragraph)
        return out;
    for (const Chunk* c = paragraph->firstChild; c; c = c->following())
        out += c->isGroup() ? paragraphText(c) : blockText(c);
    return out;
}

} // namespace lumora
