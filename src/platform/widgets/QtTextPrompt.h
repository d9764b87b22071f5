#pragma once

#include "platform/TextPrompt.h"

namespace lumora {

// Asks in a QInputDialog over the active window.
class QtTextPrompt final : public TextPrompt {
public:
    std::optional<QString> ask(const QString& title, const QString& label,
                               const QString& current) override;
};

} // namespace lumora
