#pragma once

#include <QString>
#include <optional>

namespace lumora {

// Every question that asks the reader to type a line of text passes through
// here, so that tests can script the answers instead of blocking on a modal
// box. Until a window prompt is installed every question is cancelled.
class TextPrompt {
public:
    virtual ~TextPrompt() = default;
    // The text typed (it may be empty), or nullopt when the reader cancelled.
    virtual std::optional<QString> ask(const QString& title, const QString& label,
                                       const QString& current) = 0;
};

std::optional<QString> askText(const QString& title, const QString& label,
                               const QString& current = QString());

// Installs a prompt; nullptr restores the one that cancels. The caller keeps
// ownership. Returns the previous prompt.
TextPrompt* setTextPrompt(TextPrompt* prompt);

} // namespace lumora
