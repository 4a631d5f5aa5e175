/*
 * Names the application for Qt and sends each event delivery through RunCommand, which receives
 * any exception a handler lets out.
 */
#include "app/Application.h"

#include "app/Dialogs.h"
#include "platform/Messages.h"
#include "velmora/Version.h"

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // The title names the data folder too (~/.local/share/<title>).
    setApplicationName(AppTitle);
    setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    setApplicationDisplayName(QString());
    setDesktopFileName(QStringLiteral("velmora"));
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    // Stays false when an exception leaves the delivery before the assignment.
    bool handled = false;
    RunCommand([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
