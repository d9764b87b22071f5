#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;

namespace lumora {

// Qt's own texts (the buttons of message boxes, the file and colour dialogs)
// in Chinese, from Debian's qt6-translations-l10n. The program's own texts
// are Chinese whatever language the desktop speaks, so Qt's are too, even
// with no Chinese locale set: a reader on an English desktop would otherwise
// get English Yes/No under Chinese questions. Simplified Chinese always,
// the script of the program's own texts. When the desktop's language is not
// Chinese the default locale becomes zh_CN as well, so that Qt's dates and
// sizes read the same way. Returns false when the translation is not
// installed (Qt's texts then stay English; nothing else changes).
bool installQtTranslations(QCoreApplication& app, const QLocale& desktop = QLocale::system());

// The translation file loaded, without its folder and suffix.
QString qtTranslationName();

} // namespace lumora
