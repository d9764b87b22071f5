/*
 * Runs a modal Qt input dialog prefilled with the current text.
 */
#include "platform/widgets/QtTextPrompt.h"

#include <QApplication>
#include <QInputDialog>

namespace lumora {

std::optional<QString> QtTextPrompt::ask(const QString& title, const QString& label,
                                         const QString& current)
{
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), title, label,
                                               QLineEdit::Normal, current, &ok);
    // ok is false only on cancel, so an accepted empty line still comes back as text.
    if (!ok)
        return std::nullopt;
    return text;
}

} // namespace lumora
