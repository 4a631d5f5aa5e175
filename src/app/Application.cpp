#include "app/Application.h"

#include "app/Dialogs.h"
#include "platform/Messages.h"

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(AppTitle);
    setApplicationDisplayName(QString());
    setDesktopFileName(QStringLiteral("velmora"));
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    RunCommand([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
