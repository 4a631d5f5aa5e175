#pragma once
// File dialogs and message boxes of the main window. Tests replace the user's
// answers through SetDialogScript, so every command can be driven headless.
#include <QString>
#include <QStringList>
#include <functional>

class QFileDialog;
class QWidget;

// A file dialog that keeps the name and type chosen in its previous use.
class TFileDialog {
public:
    enum Kind { Open, Save };
    TFileDialog(QWidget *owner, Kind kind);
    ~TFileDialog();

    QString InitialDir;
    // The dialog's caption; empty: the platform's own.
    QString Title;
    // Entries as "description|pattern|description|pattern".
    QString Filter;
    // Open dialogs: let the user choose several files (FileNames).
    bool MultiSelect = false;
    // Save dialogs: the extension (".qdc") a chosen name gets when it lacks it.
    QString Extension;
    // Save dialogs: ask before an existing file is replaced; any answer but Yes
    // shows the dialog again.
    bool ConfirmOverwrite = false;
    // After Execute: the chosen file (the first of several), every chosen file,
    // and the 1-based filter entry.
    QString FileName;
    QStringList FileNames;
    int FilterIndex = 1;
    Kind kind;

    bool Execute();

private:
    // again: shown after a refused replacement, in the folder the user is in.
    bool choose(bool again);
    QWidget *owner;
    QFileDialog *dialog = nullptr; // owned by owner
    QString shownFilter;
};

enum class TAnswer { Yes, No, Closed };

// Scripted answers: a file dialog callback that fills FileName/FilterIndex and
// returns whether a file was chosen; a message callback that records the text.
struct TDialogScript {
    std::function<bool(TFileDialog &)> fileDialog;
    std::function<void(const QString &text, bool error)> message;
    std::function<TAnswer(const QString &text)> confirm;
};
void SetDialogScript(TDialogScript *script);

// The confirmation box with Yes and No. noByDefault: for a question whose Yes
// destroys something, Return and Escape answer No.
TAnswer Confirm(QWidget *owner, const QString &text, bool noByDefault = false);

extern const QString AppTitle;
