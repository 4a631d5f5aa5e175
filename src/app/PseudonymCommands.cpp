#include "app/PseudonymCommands.h"

#include <QAction>
#include <QMenu>

#include "app/CommandHost.h"
#include "app/PseudonymsDialog.h"
#include "app/WindowState.h"

void AddPseudonymCommands(TCommandHost &host, QMenu &menu)
{
    QAction *a = menu.addAction(QStringLiteral("Pseudonymise\u2026"));
    a->setObjectName(QStringLiteral("actPseudonymise"));
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Y));
    QObject::connect(a, &QAction::triggered, &host.Window(), [&host] {
        TPseudonymsDialog dialog(&host.Window(), host.State().DocumentPath());
        dialog.exec();
    });
}
