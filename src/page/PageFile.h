#pragma once

#include "page/PageModel.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

namespace lumora {

// The 64 symbols of the stored text's code, in our own order; "=" pads.
extern const char PageAlphabet[65];

// Document text -> stored text (one symbol per UTF-16 unit). `ok` is false
// when memory ran out.
QString encodePageText(QStringView document, bool* ok = nullptr);

struct DecodedPage {
    QString text;        // the document text decoded so far
    qsizetype bytes = 0; // decoded bytes, or -1 after a malformed group
    // Every stored unit was decoded: no malformed group, no stray symbol or
    // zero unit before the end, no odd byte. A page file we wrote always is.
    bool complete = true;
};
DecodedPage decodePageText(QStringView stored);

// The XML document of the page, and the number of counted characters
// ("Count_Input") when `counted` is given.
QString pageDocumentText(const PageModel& page, int* counted = nullptr);
// Builds the page tree from a document text (the file's layers 2 and 3
// undone). Fails with the format message when no page was loaded.
// `whole` tells whether all of the document went into the page: not when it
// is cut, when it holds a reference to U+0000 (which would end the text at
// it), or when groups nest deeper than the reader goes. What could be read
// is loaded all the same.
Status readPageDocument(PageModel& page, QStringView document, bool* whole = nullptr);

// Reads a page file into the (cleared) model, lays it out and enables input.
// Fails with "未能打开" when the file cannot be opened, with the format
// message when it is no page. A damaged file gives what could be read, with
// `page.damaged()` set.
Status readPageFile(PageModel& page, const QString& path);
// The same from the file's bytes, read by the caller.
Status readPageFileBytes(PageModel& page, QByteArrayView bytes);
// "未能打开": a page file that cannot be opened.
QString cannotOpenMessage();
// Writes the page unless it is empty. Written atomically; when the file
// cannot be written the failure names it and says why.
Status writePageFile(const PageModel& page, const QString& folder, const QString& path);
// "未能保存文件：<path>（<why>）", the why in the program's words.
QString saveFailedMessage(const QString& path, const QString& reason);
// Keeps both paths; reads the file when it exists (re-wrapping when it was
// laid out for another page width) or starts a new empty page. A damaged
// file opens with `page.damaged()` set.
Status openPage(PageModel& page, const QString& folder, const QString& path);

enum class SaveOutcome { Written, Skipped };
// Saving the open page to its file, as the frame does on a switch, "保存"
// and closing. Nothing is written for a page with nothing in it, unless the
// reader emptied a page that has a file (that file must not keep the old
// text), nor for a damaged page the reader has not changed (its file keeps
// the part that could not be read). A changed damaged page keeps its old
// file beside it as "<name>.bak" before it is written. A written page is
// the saved state of its history.
Result<SaveOutcome> savePageFile(PageModel& page, const QString& path);
// The same in two steps, for a caller that writes elsewhere: the document
// that saving the page writes (none where it writes nothing; a damaged
// page's old file is copied first), then, once that is handed over,
// `pageSaved` marks the page as saved.
Result<std::optional<QString>> pageDocumentToSave(PageModel& page, const QString& path);
// Only whether saving writes the page (a damaged page's old file is copied
// first); the caller writes its document.
Result<bool> pageNeedsWriting(PageModel& page, const QString& path);
void pageSaved(PageModel& page);
// Encodes a page document and writes it atomically; the failure names the
// file and says why. Safe on any thread.
Status writePageDocument(QStringView document, const QString& path);
// Where a damaged page file is kept: "<name>.bak" beside it, the name
// without ".xml" (so the library does not list it as a page), numbered when
// that exists.
QString backupPathFor(const QString& path);
// The message naming a damaged page file.
QString damagedPageMessage(const QString& path);
bool isPageEmpty(const PageModel& page);

// The stored-text layer as file bytes (UTF-16LE symbols) and back.
QByteArray encodePageFileBytes(QStringView document, bool* ok = nullptr);
// The same for a document already in code-page bytes (cut at a zero byte).
QByteArray pageFileBytesOf(QByteArrayView codePageBytes);
DecodedPage decodePageFileBytes(QByteArrayView bytes);

} // namespace lumora
