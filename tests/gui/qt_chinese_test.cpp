// Qt's own dialogs speak Chinese: the buttons of the program's message boxes,
// the open-file dialog and the colour dialog, under a Chinese locale and on a
// desktop that sets none.

#include "appearance/widgets/DialogServices.h"
#include "library/widgets/QtFileChooser.h"
#include "platform/QtTranslations.h"
#include "platform/widgets/QtMessageSink.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>
#include <QtTest>

using namespace lumora;

namespace {

// A button's text without its keyboard mnemonic: "是(&Y)" reads "是".
QString shown(const QAbstractButton* button)
{
    // A missing button gives a readable marker, so the compare fails with a message instead of
    // dereferencing null.
    if (!button)
        return QStringLiteral("<no button>");
    QString text = button->text();
    // The parenthesised mnemonic goes first, then any bare ampersand, so "&Open" also reads
    // "Open".
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    text.remove(u'&');
    return text.trimmed();
}

} // namespace

class QtChineseTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row installs its own translators; removing and deleting all of them and restoring the
    // system locale lets the next row start with no translations.
    void cleanup()
    {
        for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
        QLocale::setDefault(QLocale::system());
    }

    void qtDialogsSpeakChinese_data()
    {
        // The desktop's locale, or empty for the one this process runs under
        // (ctest sets LANG=zh_CN.UTF-8).
        QTest::addColumn<QString>("desktop");
        QTest::newRow("this process") << QString();
        QTest::newRow("Chinese desktop") << QStringLiteral("zh_CN");
        // In the C and English rows the locale given is not Chinese, so the compare on the default
        // language below holds only if installQtTranslations itself leaves a Chinese default
        // locale.
        QTest::newRow("no locale (C)") << QStringLiteral("C");
        QTest::newRow("English desktop") << QStringLiteral("en_US");
    }

    void qtDialogsSpeakChinese()
    {
        QFETCH(QString, desktop);
        // An empty row stands for the system locale of this process.
        const QLocale locale = desktop.isEmpty() ? QLocale::system() : QLocale(desktop);
        QLocale::setDefault(locale);
        QVERIFY2(installQtTranslations(*qApp, locale),
                 "qt6-translations-l10n is not installed (scripts/install-deps.sh)");
        QCOMPARE(QLocale().language(), QLocale::Chinese);

        const auto box = QtMessageSink::makeBox(QStringLiteral("保存这一章吗？"),
                                                MessageButtons::YesNoCancel, MessageIcon::Question);
        box->show();
        QCOMPARE(shown(box->button(QMessageBox::Yes)), QStringLiteral("是"));
        QCOMPARE(shown(box->button(QMessageBox::No)), QStringLiteral("否"));
        QCOMPARE(shown(box->button(QMessageBox::Cancel)), QStringLiteral("取消"));
        const auto okBox = QtMessageSink::makeBox(QStringLiteral("下载失败"), MessageButtons::Ok,
                                                  MessageIcon::Warning);
        okBox->show();
        QCOMPARE(shown(okBox->button(QMessageBox::Ok)), QStringLiteral("确定"));

        const auto files = QtFileChooser().txtFilesDialog();
        // The non-native dialog is Qt's own widget, so its button box can be found and its button
        // texts read.
        files->setOption(QFileDialog::DontUseNativeDialog);
        files->show();
        auto* buttons = files->findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QCOMPARE(shown(buttons->button(QDialogButtonBox::Open)), QStringLiteral("打开"));
        QCOMPARE(shown(buttons->button(QDialogButtonBox::Cancel)), QStringLiteral("取消"));
        QCOMPARE(files->nameFilters(), QStringList({QStringLiteral("TXT 文件 (*.txt)")}));

        const auto colours = makeColourDialog(nullptr, 0xFF);
        // Non-native for the same reason as the file dialog: its title and button box come from
        // Qt's translated widget.
        colours->setOption(QColorDialog::DontUseNativeDialog);
        colours->show();
        QCOMPARE(colours->windowTitle(), QStringLiteral("选择颜色"));
        QCOMPARE(colours->currentColor(), QColor(Qt::red));
        auto* colourButtons = colours->findChild<QDialogButtonBox*>();
        QVERIFY(colourButtons);
        QCOMPARE(shown(colourButtons->button(QDialogButtonBox::Ok)), QStringLiteral("确定"));
        QCOMPARE(shown(colourButtons->button(QDialogButtonBox::Cancel)), QStringLiteral("取消"));
    }
};

QTEST_MAIN(QtChineseTest)
#include "qt_chinese_test.moc"
