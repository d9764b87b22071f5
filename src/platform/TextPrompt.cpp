/*
 * Routes each text question to the one installed prompt, kept in a file-level pointer that
 * setTextPrompt swaps.
 */
#include "platform/TextPrompt.h"

namespace lumora {

namespace {

TextPrompt* currentPrompt = nullptr;

} // namespace

std::optional<QString> askText(const QString& title, const QString& label, const QString& current)
{
    if (!currentPrompt)
        return std::nullopt;
    return currentPrompt->ask(title, label, current);
}

TextPrompt* setTextPrompt(TextPrompt* prompt)
{
    // Returning the old pointer lets a caller put it back when done.
    TextPrompt* old = currentPrompt;
    currentPrompt = prompt;
    return old;
}

} // namespace lumora
