/*
 * Ties the window to a ReadAloud reader built over the page controller, the library and the stored
 * settings. Commands arrive through run() from PageCommands. The reader's running, paused,
 * finished and failed signals come back as status-bar lines and as statesChanged. The speech
 * engine is made by the factory only when reading first starts, and the voice submenu asks the
 * reader for voices each time it opens.
 */
#include "frame/widgets/ReadAloudControls.h"

#include "frame/CommandTable.h"
#include "frame/widgets/MainWindow.h"
#include "frame/widgets/QtSpeechEngine.h"
#include "library/LibraryTreeModel.h"
#include "page/widgets/PageView.h"
#include "platform/Messages.h"
#include "settings/ReaderContext.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QStatusBar>

namespace lumora {

ReadAloudControls::ReadAloudControls(MainWindow& window)
    : QObject(&window), window_(window),
      reader_(window.pageView()->controller(), window.library(), window.context().settings,
              [] { return new QtSpeechEngine; })
{
    connect(&reader_, &ReadAloud::runningChanged, this, &ReadAloudControls::showState);
    connect(&reader_, &ReadAloud::pausedChanged, this, &ReadAloudControls::showState);
    connect(&reader_, &ReadAloud::finished, this, [this] {
        // The finished line disappears after 5000 ms.
        window_.statusBar()->showMessage(QStringLiteral("朗读完毕：已读到最后一章的末尾"), 5000);
    });
    // Told once, then the reader can go on without it.
    connect(&reader_, &ReadAloud::failed, this, [this](const QString& message) {
        // The bar is cleared first because the connecting line has no timeout and would otherwise
        // stay next to the message.
        window_.statusBar()->clearMessage();
        showMessage(message);
    });
}

bool ReadAloudControls::run(Command id)
{
    switch (id) {
    case Command::ReadAloud:
        // The command is a toggle: pressing it while a reading runs stops that reading.
        if (reader_.running()) {
            reader_.stop();
            return true;
        }
        if (!reader_.engine()) {
            // The first start connects to the speech service and lists its
            // voices, which takes a few seconds: the reader sees why.
            window_.statusBar()->showMessage(QStringLiteral("正在连接语音服务……"));
            // repaint paints the message at once, before start() spends its seconds connecting.
            window_.statusBar()->repaint();
        }
        reader_.start();
        return true;
    case Command::PauseReadAloud:
        reader_.togglePause();
        return true;
    case Command::ReadAloudFaster:
        reader_.faster();
        // A rate change is not among the connected signals, so the new rate is shown here.
        showState();
        return true;
    case Command::ReadAloudSlower:
        reader_.slower();
        showState();
        return true;
    case Command::ReadAloudVoice:
        return true; // its submenu does the choosing
    default:
        return false;
    }
}

std::optional<bool> ReadAloudControls::isOn(Command id) const
{
    switch (id) {
    case Command::ReadAloud:
        return reader_.running();
    case Command::PauseReadAloud:
        return reader_.paused();
    default:
        return std::nullopt;
    }
}

bool ReadAloudControls::stop()
{
    // Returns false without touching the reader when nothing is being read.
    if (!reader_.running())
        return false;
    reader_.stop();
    return true;
}

void ReadAloudControls::showState()
{
    // Emitted first, so listeners update check marks before the status line is chosen.
    Q_EMIT statesChanged();
    QStatusBar* bar = window_.statusBar();
    const QString speed = QStringLiteral("语速 %1").arg(reader_.rate());
    // Only the stopped line times out (3000 ms). The paused and reading lines stay until something
    // replaces them.
    if (!reader_.running())
        bar->showMessage(QStringLiteral("朗读已停止"), 3000);
    else if (reader_.paused())
        bar->showMessage(QStringLiteral("朗读已暂停（Shift+F8 继续，Esc 停止）"));
    else
        bar->showMessage(QStringLiteral("朗读中，%1（Shift+F8 暂停，Esc 停止）").arg(speed));
}

void ReadAloudControls::attachVoiceMenu(QAction* item)
{
    if (!item)
        return;
    // The submenu's parent is the item's parent widget, normally the menu addMenuItem put it in,
    // so the two live and die together. qobject_cast gives null when that parent is not a widget.
    auto* voices = new QMenu(qobject_cast<QWidget*>(item->parent()));
    // WA_WindowPropagation passes the parent window's font and palette to the popup.
    voices->setAttribute(Qt::WA_WindowPropagation);
    // The speech service is asked only when the reader opens the list.
    connect(voices, &QMenu::aboutToShow, this, [this, voices] { fillVoices(voices); });
    item->setMenu(voices);
}

void ReadAloudControls::fillVoices(QMenu* menu)
{
    // The menu is rebuilt on every open, so it follows voices that changed since the last one.
    menu->clear();
    const QStringList names = reader_.voices();
    // An empty list shows a single greyed entry instead of a blank menu.
    if (names.isEmpty()) {
        menu->addAction(QStringLiteral("（没有可用的语音）"))->setEnabled(false);
        return;
    }
    auto* group = new QActionGroup(menu);
    // With no voice stored yet, the first name in the list is checked.
    const QString chosen = reader_.voice().isEmpty() ? names.front() : reader_.voice();
    for (const QString& name : names) {
        QAction* a = menu->addAction(name);
        a->setCheckable(true);
        a->setChecked(name == chosen);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, name] { reader_.setVoice(name); });
    }
}

} // namespace lumora
