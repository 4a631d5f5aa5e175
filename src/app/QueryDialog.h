#pragma once
// Study > Code Query: a query over the codes, run over the open document, chosen
// documents or a study; the results go to the segments pane, the counts per
// document and code show here; a query is kept in the study to run again.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TCommandHost;
class TDocumentScope;

class TQueryDialog : public QDialog {
    Q_OBJECT
public:
    TQueryDialog(TCommandHost &host, QWidget *parent);

    // Runs the query in the box; false when it cannot be read or run (told here).
    bool Run();

private:
    void savedChanged(int index);
    void save();
    void copy();
    void fillSaved();
    void tell(const QString &problem);

    TCommandHost &host;
    TDocumentScope *scope;
    QLineEdit *query;
    QComboBox *saved;
    QLabel *codes;
    QLabel *readable;
    QLabel *problem;
    QPlainTextEdit *counts;
};
