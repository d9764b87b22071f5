/*
 * Loads Qt's Simplified Chinese translation from Qt's translations folder and makes zh_CN the
 * default locale on non-Chinese desktops.
 */
#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace lumora {

QString qtTranslationName()
{
    return QStringLiteral("qtbase_zh_CN");
}

bool installQtTranslations(QCoreApplication& app, const QLocale& desktop)
{
    if (desktop.language() != QLocale::Chinese)
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    auto* translator = new QTranslator(&app);
    if (!translator->load(qtTranslationName(),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // A translator that failed to load is deleted here, not left owned by app.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace lumora
