/*
 * Adapts the Qt clipboard to the Clipboard interface: the constructor falls back to the
 * application's clipboard when none is given, and setText reads the clipboard back to confirm that
 * the text it set is what the clipboard now holds.
 */
#include "page/widgets/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace lumora {

QtClipboard::QtClipboard(QClipboard* clipboard)
    : clipboard_(clipboard ? clipboard : QGuiApplication::clipboard())
{}

bool QtClipboard::open()
{
    return clipboard_ != nullptr;
}

bool QtClipboard::empty()
{
    clipboard_->clear();
    return true;
}

bool QtClipboard::setText(const QString& text)
{
    clipboard_->setText(text);
    // Empty text counts as set without the read-back check.
    if (text.isEmpty())
        return true;
    const QMimeData* data = clipboard_->mimeData();
    return data && data->hasText() && data->text() == text;
}

std::optional<QString> QtClipboard::text()
{
    const QMimeData* data = clipboard_->mimeData();
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

} // namespace lumora
