#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace lumora {

class TxtImporter;

// The local paths of a drop, in the order the platform reports them;
// anything that is no local file is left out.
QStringList droppedLocalPaths(const QList<QUrl>& urls);

// The main window's drop: imports the dropped TXT files and folders into the
// selected folder with the title keyword. False (nothing done) while another
// import runs or when the drop holds no local path.
bool importDrop(TxtImporter& importer, const QList<QUrl>& urls, const QString& titleKeyword);

} // namespace lumora
