/*
 * Builds the page with four command buttons and two lists of recent files, and reports what the
 * user picks through signals without opening anything itself. SetRecent refills both lists; each
 * entry keeps its full path as item data, and activating it emits OpenRecent with that path.
 * Studies and documents leave by the same signal, so the receiver has to tell them apart by the
 * path.
 */
#include "app/StartView.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The object name is how the list can be found from outside, as both lists are otherwise built
// alike.
QListWidget *recentList(QWidget *parent, const char *name)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Room for the recent files kept, no more: the two lists stay together.
    list->setMaximumHeight(list->fontMetrics().height() * 10);
    return list;
}

void fill(QListWidget *list, const QStringList &paths, const QString &none)
{
    list->clear();
    for (const QString &p : paths) {
        auto *item = new QListWidgetItem(QFileInfo(p).fileName(), list);
        // The row shows just the file name, so the path to open travels in UserRole; the tool tip
        // tells apart files of one name in different folders.
        item->setData(Qt::UserRole, p);
        item->setToolTip(QDir::toNativeSeparators(p));
    }
    if (paths.isEmpty()) {
        auto *item = new QListWidgetItem(none, list);
        // Without flags the placeholder can be neither selected nor activated, and it carries no
        // path.
        item->setFlags(Qt::NoItemFlags);
    }
}

} // namespace

TStartView::TStartView(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *title = new QLabel(QStringLiteral("<h2>Start</h2>"), this);
    auto *hint = new QLabel(QStringLiteral("Open a document and load a code list to code it, or keep a study of "
                                           "many documents with their attributes."),
                            this);
    hint->setWordWrap(true);
    // Each row pairs a button with the signal it raises; a further command needs a row here and a
    // signal in the class.
    struct {
        const char *name;
        const char *caption;
        void (TStartView::*signal)();
    } buttons[] = {
        {"startOpenFile", "Open File\u2026", &TStartView::OpenFile},
        {"startNewStudy", "New Study\u2026", &TStartView::NewStudy},
        {"startOpenStudy", "Open Study\u2026", &TStartView::OpenStudy},
        {"startSample", "Try the Sample", &TStartView::TrySample},
    };
    auto *commands = new QVBoxLayout;
    for (const auto &b : buttons) {
        auto *button = new QPushButton(QString::fromUtf8(b.caption), this);
        button->setObjectName(QLatin1String(b.name));
        // Signal to signal: the button's checked argument is dropped, as the target takes none.
        connect(button, &QPushButton::clicked, this, b.signal);
        commands->addWidget(button);
    }
    commands->addStretch(1);
    studies = recentList(this, "startStudies");
    documents = recentList(this, "startDocuments");
    for (QListWidget *list : {studies, documents})
        connect(list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
            // A row without a path, such as the placeholder, is ignored.
            if (const QString p = item->data(Qt::UserRole).toString(); !p.isEmpty())
                emit OpenRecent(p);
        });

    auto *grid = new QGridLayout;
    grid->addLayout(commands, 1, 0, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("<b>Recent studies</b>"), this), 0, 1);
    grid->addWidget(studies, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("<b>Recent documents</b>"), this), 2, 1);
    grid->addWidget(documents, 3, 1);
    grid->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->addWidget(title);
    layout->addWidget(hint);
    layout->addLayout(grid);
    layout->addStretch(1);
    // Puts the placeholders in until real paths come; both lists must exist by now.
    SetRecent({}, {});
}

void TStartView::SetRecent(const QStringList &s, const QStringList &d)
{
    fill(studies, s, QStringLiteral("No study yet"));
    fill(documents, d, QStringLiteral("No document yet"));
}
