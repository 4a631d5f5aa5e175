#pragma once
// File dialogs and message boxes of the main window. Tests give the program a
// dialogs object that answers from a script, so every command can be driven headless.
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/Messages.h"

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
    // Save dialogs: the name offered at first (empty: none).
    QString ProposedName;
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
    // The platform's file dialog; again: shown after a refused replacement, in the
    // folder the user is in.
    bool ShowDialog(bool again);

private:
    QWidget *owner;
    QFileDialog *dialog = nullptr; // owned by owner
    QString shownFilter;
};

enum class TAnswer { Yes, No, Closed };

// The dialogs commands use. The program's own show the platform's dialogs; a test
// installs one that answers from a script.
class TDialogs : public TMessageSink {
public:
    // Fills the dialog's FileName/FileNames/FilterIndex; false: nothing chosen.
    virtual bool ChooseFile(TFileDialog &dialog, bool again) { return dialog.ShowDialog(again); }
    void Message(const QString &text, bool error) override;
    virtual TAnswer Confirm(QWidget *owner, const QString &text, bool noByDefault);
    // Lets the user tick some of speakers (each shown with its turns, flagged ones
    // marked); chosen holds the ticked ones at first and after. False: cancelled.
    virtual bool ChooseSpeakers(QWidget *owner, const QString &title, const QStringList &speakers,
                                const QStringList &notes, QStringList &chosen);
};

// Installs dialogs (nullptr: the program's own) for every command and message.
void SetDialogs(TDialogs *dialogs);
TDialogs &Dialogs();

// Scripted answers: a file dialog callback that fills FileName/FilterIndex and
// returns whether a file was chosen; a message callback that records the text.
struct TDialogScript {
    std::function<bool(TFileDialog &)> fileDialog;
    std::function<void(const QString &text, bool error)> message;
    std::function<TAnswer(const QString &text)> confirm;
    // Given the speakers offered, fills the ones chosen; false: cancelled.
    std::function<bool(const QStringList &speakers, QStringList &chosen)> speakers;
};

// Dialogs that answer from a script, which may change while they are in use; a
// missing callback leaves that kind of dialog to the platform.
class TScriptedDialogs : public TDialogs {
public:
    explicit TScriptedDialogs(const TDialogScript &script) : script(script) {}
    bool ChooseFile(TFileDialog &dialog, bool again) override;
    void Message(const QString &text, bool error) override;
    TAnswer Confirm(QWidget *owner, const QString &text, bool noByDefault) override;
    bool ChooseSpeakers(QWidget *owner, const QString &title, const QStringList &speakers, const QStringList &notes,
                        QStringList &chosen) override;

private:
    const TDialogScript &script;
};

// Shorthand: installs scripted dialogs (nullptr: the program's own again).
void SetDialogScript(TDialogScript *script);

// The confirmation box with Yes and No. A box closed without an answer (Escape,
// the window's close button) is Closed, never No. noByDefault: for a question
// whose Yes destroys something, Return and Escape answer No.
TAnswer Confirm(QWidget *owner, const QString &text, bool noByDefault = false);
// Yes when path does not exist yet, or the user agrees to replace it (No by default).
bool MayReplace(QWidget *owner, const QString &path);

extern const QString AppTitle;
