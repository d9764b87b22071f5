#pragma once

#include <QString>
#include <optional>

namespace lumora {

// The system clipboard as the page's copy, cut and paste use it: opened for
// one command, emptied, given Unicode text or asked for it, closed again.
// Each step can fail, and each failure has its own message.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual bool open() = 0;
    virtual bool empty() = 0;
    virtual bool setText(const QString& text) = 0;
    // The clipboard's Unicode text; nullopt when it holds none.
    virtual std::optional<QString> text() = 0;
    virtual void close() = 0;
};

} // namespace lumora
