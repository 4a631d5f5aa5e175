/*
 * Adds three actions to the menu, each opening a dialog that is made on first use and then shown
 * again with its contents. The action handlers share one set of dialog pointers, which lives as
 * long as they do. The word frequencies dialog is built upon the search dialog.
 */
#include "app/QueryCommands.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "app/CommandHost.h"
#include "app/QueryDialog.h"
#include "app/SearchDialog.h"

namespace {

// One of each dialog, made when first asked for; each keeps what was typed.
struct QueryDialogs {
    // The dialogs belong to the window. A QPointer becomes null when its dialog is destroyed, so
    // the tests below never meet a dangling pointer.
    QPointer<TQueryDialog> query;
    QPointer<TSearchDialog> search;
    QPointer<TWordCountDialog> words;
};

void raise(QDialog *d)
{
    // show() does nothing for a dialog already visible behind others, hence the two calls after
    // it.
    d->show();
    d->raise();
    d->activateWindow();
}

} // namespace

void AddQueryCommands(TCommandHost &host, QMenu &menu)
{
    auto dialogs = std::make_shared<QueryDialogs>();
    const auto search = [&host, dialogs] {
        if (!dialogs->search)
            dialogs->search = new TSearchDialog(host, &host.Window());
        return dialogs->search.data();
    };
    QAction *query = menu.addAction(QStringLiteral("Code Query\u2026"));
    query->setObjectName(QStringLiteral("actQuery"));
    query->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q));
    QObject::connect(query, &QAction::triggered, &host.Window(), [&host, dialogs] {
        if (!dialogs->query)
            dialogs->query = new TQueryDialog(host, &host.Window());
        raise(dialogs->query);
    });
    QAction *find = menu.addAction(QStringLiteral("Search Documents\u2026"));
    find->setObjectName(QStringLiteral("actSearchDocuments"));
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    QObject::connect(find, &QAction::triggered, &host.Window(), [search] { raise(search()); });
    QAction *words = menu.addAction(QStringLiteral("Word Frequencies\u2026"));
    words->setObjectName(QStringLiteral("actWordFrequencies"));
    words->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    QObject::connect(words, &QAction::triggered, &host.Window(), [&host, dialogs, search] {
        // search() makes the search dialog if needed, without showing it.
        if (!dialogs->words)
            dialogs->words = new TWordCountDialog(host, *search(), &host.Window());
        raise(dialogs->words);
    });
}
