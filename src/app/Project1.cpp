#include <QIcon>
#include <QScreen>

#include "app/Application.h"
#include "app/Resources.h"
#include "app/Unit1.h"

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    EnsureResources();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/velmora-%1.png").arg(size), QSize(size, size));
    app.setWindowIcon(icon);
    TForm1 form;
    // Restored, the window is centred; it starts maximised.
    if (QScreen *screen = app.primaryScreen()) {
        QRect r = form.frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        form.move(r.topLeft());
    }
    form.showMaximized();
    return app.exec();
}
