/*
 * Keeps the state in the text of the labels themselves, so a getter returns what is on screen. The
 * mark needs one more piece of state: MarkUnsaved copies the marked text to markedPanel, and
 * Unsaved compares that copy with the panel. The path getter and ClearUnsaved both rest on this
 * comparison.
 */
#include "app/WindowState.h"

#include <QLabel>
#include <QStatusBar>

TWindowState::TWindowState(QStatusBar *bar)
{
    const int widths[3] = {100, 100, 50};
    for (int i = 0; i < 3; ++i) {
        panels[i] = new QLabel(bar);
        panels[i]->setObjectName(QStringLiteral("panel%1").arg(i));
        panels[i]->setMinimumWidth(widths[i]);
        panels[i]->setFrameShape(QFrame::StyledPanel);
        panels[i]->setFrameShadow(QFrame::Sunken);
        if (i < 2)
            panels[i]->setFixedWidth(widths[i]);
        bar->addWidget(panels[i], i == 2 ? 1 : 0);
    }
    panels[0]->setAlignment(Qt::AlignCenter);
}

QString TWindowState::StateWord() const { return panels[0]->text(); }

void TWindowState::SetStateWord(const QString &word) { panels[0]->setText(word); }

QString TWindowState::CodeListName() const { return panels[1]->text(); }

void TWindowState::SetCodeListName(const QString &name) { panels[1]->setText(name); }

QString TWindowState::DocumentPanel() const { return panels[2]->text(); }

// An empty QString equals a null one, so without the null test a blank panel would count as
// marked.
bool TWindowState::Unsaved() const { return !markedPanel.isNull() && DocumentPanel() == markedPanel; }

QString TWindowState::DocumentPath() const { return Unsaved() ? DocumentPanel().chopped(1) : DocumentPanel(); }

void TWindowState::SetDocumentPath(const QString &path)
{
    markedPanel.clear();
    panels[2]->setText(path);
}

void TWindowState::MarkUnsaved()
{
    if (!Unsaved()) {
        // With no path yet the panel becomes "*", and DocumentPath still gives an empty text.
        markedPanel = DocumentPanel() + '*';
        panels[2]->setText(markedPanel);
    }
    SetStateWord(QStringLiteral("Unsaved"));
}

void TWindowState::ClearUnsaved()
{
    // The path is taken without its mark before SetDocumentPath clears markedPanel; the state word
    // stays.
    if (Unsaved())
        SetDocumentPath(DocumentPath());
}
