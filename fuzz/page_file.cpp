// Page file reader on arbitrary input. The first byte picks the layer:
// even = file bytes (stored text), odd = the XML document as UTF-8.
// A page that loads must survive write -> read -> write unchanged.
#include "page/Layout.h"
#include "page/PageFile.h"
#include "platform/Messages.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

namespace {

struct SilentMessages : lumora::MessageSink {
    lumora::MessageAnswer show(const QString&, lumora::MessageButtons, lumora::MessageIcon) override
    {
        return lumora::MessageAnswer::Ok;
    }
};

void setUp(lumora::PageModel& page)
{
    page.setTextSize(22);
    page.setPageWidth(1000);
    page.setBodyWidth(1300);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SilentMessages silent;
    lumora::setMessageSink(&silent);
    if (size == 0)
        return 0;
    const QByteArrayView rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QString document =
        (data[0] & 1) ? QString::fromUtf8(rest) : lumora::decodePageFileBytes(rest).text;
    lumora::PageModel page;
    setUp(page);
    if (!lumora::readPageDocument(page, document) || !page.body())
        return 0;

    // Editing and re-wrapping must keep the tree sound.
    if (data[0] & 2) {
        page.setPageWidth(300 + (data[0] >> 2) * 10);
        lumora::rewrapAll(page);
        page.typeCharacter(u'字');
        page.typeCharacter(13);
        page.deleteBeforeCaret();
        page.deleteBeforeCaret();
    }

    const QString first = lumora::pageDocumentText(page);
    lumora::PageModel again;
    setUp(again);
    if (!lumora::readPageDocument(again, first))
        std::abort();
    const QString second = lumora::pageDocumentText(again);
    lumora::PageModel third;
    setUp(third);
    lumora::readPageDocument(third, second);
    if (lumora::pageDocumentText(third) != second)
        std::abort();
    return 0;
}
