#pragma once
// The small modal editor of one memo: its text, OK and Cancel, and Delete for a
// memo that exists already.
#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// What the user decided.
struct TMemoAnswer {
    enum Action { Cancel, Save, Delete };
    Action action = Cancel;
    QString text; // for Save
};

class TMemoDialog : public QDialog {
    Q_OBJECT
public:
    // anchor: the text the memo is on, shown (shortened) above the editor; empty for
    // the document memo. text: the memo's text now; existing: the memo exists, so it
    // can be deleted.
    TMemoDialog(QWidget *parent, const QString &anchor, const QString &text, bool existing);

    // After the dialog has closed. OK on a text that is blank deletes an existing
    // memo and adds no new one.
    TMemoAnswer Answer() const;

    QLabel *lblAnchor;
    QPlainTextEdit *edtMemo;
    QPushButton *btnOk;
    QPushButton *btnCancel;
    QPushButton *btnDelete; // hidden for a new memo

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool existing;
    bool crLf; // the memo's lines end in CR LF (a word processor's comment)
    bool deleteAsked = false;
};

// Shows the dialog modally and returns the answer.
TMemoAnswer AskMemo(QWidget *parent, const QString &anchor, const QString &text, bool existing);
