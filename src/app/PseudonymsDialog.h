#pragma once
// Study > "Pseudonymise…": the key (editable, loaded from and saved to CSV), the
// suggestions found in the documents, a preview of every place with its context,
// and the run: new copies in a folder (the default) or the files themselves with a
// restore point, followed by a scan of the results for anything of the key left.
#include <QDialog>

#include <functional>

#include "pseudonyms/Pseudonymise.h"

class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTableWidget;

class TPseudonymsDialog : public QDialog {
    Q_OBJECT
public:
    // document: the open document's file (may be empty).
    TPseudonymsDialog(QWidget *parent, const QString &document);

    TPseudonymKey Key() const;
    void SetKey(const TPseudonymKey &key);
    TPseudonymJob Job() const;

    void Suggest();
    void Preview();
    void Apply();

    // Before the documents are read for writing: false stops (the open document's
    // unsaved changes were kept). After files were replaced in place or restored:
    // what the window shows of them is read again.
    std::function<bool(const QStringList &documents)> BeforeWrite;
    std::function<void(const QStringList &replaced)> AfterReplace;

private:
    void addSuggestions();
    QTableWidget *table;
    QTableWidget *suggestions;
    QLineEdit *source;   // a study's file or a document
    QLineEdit *folder;   // where the copies go
    QRadioButton *copies;
    QRadioButton *inPlace;
    QPlainTextEdit *preview;
};
