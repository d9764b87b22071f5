#pragma once

#include "page/Clipboard.h"

class QClipboard;

namespace lumora {

// The system clipboard through Qt. Qt opens and closes it for every call,
// so open() only checks that there is one; setText() checks that the text
// really arrived.
class QtClipboard final : public Clipboard {
public:
    explicit QtClipboard(QClipboard* clipboard = nullptr);

    bool open() override;
    bool empty() override;
    bool setText(const QString& text) override;
    std::optional<QString> text() override;
    void close() override {}

private:
    QClipboard* clipboard_;
};

} // namespace lumora
