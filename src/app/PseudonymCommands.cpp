#include "app/PseudonymCommands.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

#include "app/CommandHost.h"
#include "app/DocumentCommands.h"
#include "app/PseudonymsDialog.h"
#include "app/WindowState.h"

void AddPseudonymCommands(TCommandHost &host, QMenu &menu)
{
    QAction *a = menu.addAction(QStringLiteral("Pseudonymise\u2026"));
    a->setObjectName(QStringLiteral("actPseudonymise"));
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Y));
    QObject::connect(a, &QAction::triggered, &host.Window(), [&host] {
        TPseudonymsDialog dialog(&host.Window(), host.State().DocumentPath());
        const auto showsOneOf = [&host](const QStringList &files) {
            return std::any_of(files.begin(), files.end(), [&](const QString &f) { return IsOpenDocumentFile(host, f); });
        };
        // The files are read from disk: the open document's unsaved changes are
        // saved first or let go, as before another document replaces it.
        dialog.BeforeWrite = [&](const QStringList &documents) {
            return !showsOneOf(documents) || !KeepsUnsavedWork(host);
        };
        // The window then shows the file as written, so that no later Save puts
        // the originals back.
        dialog.AfterReplace = [&](const QStringList &replaced) {
            if (showsOneOf(replaced))
                OpenDocumentFileCommand(host, host.State().DocumentPath());
        };
        dialog.exec();
    });
}
