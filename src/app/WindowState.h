#pragma once
// The application's state, kept where the user sees it: the status bar's three
// panels. Panel 0 the state word, panel 1 the loaded code list's file name, panel 2
// the document's path with "*" while there are unsaved changes. Nothing else reads
// or writes the panels.
#include <QString>

class QLabel;
class QStatusBar;

class TWindowState {
public:
    // Adds the three panels to the bar.
    explicit TWindowState(QStatusBar *bar);

    // "Doc", "Unsaved", "Saved", "backup" or empty.
    QString StateWord() const;
    void SetStateWord(const QString &word);

    QString CodeListName() const;
    void SetCodeListName(const QString &name);
    bool HasCodeList() const { return !CodeListName().isEmpty(); }

    // The document's path, without the program's mark.
    QString DocumentPath() const;
    // A new path (after Open File or Save): the mark goes.
    void SetDocumentPath(const QString &path);
    // Panel 2 as shown, with the mark while there is unsaved work.
    QString DocumentPanel() const;

    // The change notification's mark: "*" after the path, "Unsaved" as state word.
    void MarkUnsaved();
    // Only the mark the program appended counts: a "*" in the path itself never does.
    bool Unsaved() const;
    // The mark goes, the path stays (a fresh code list starts a fresh history).
    void ClearUnsaved();

private:
    QLabel *panels[3];
    // Panel 2 as the mark left it; empty while there is no mark.
    QString markedPanel;
};
