#pragma once
// Where a query, a search or a word count looks: the open document, documents
// chosen in a file dialog, or a study's documents (all, or those whose attribute
// has a value). Choosing "Documents…" or "Study…" asks for the files at once.
#include <QStringList>
#include <QWidget>

#include <memory>

#include "codelist/TagInfo.h"
#include "study/StudyFile.h"

class QComboBox;
class QLabel;
class TCommandHost;
class TFileDialog;

class TDocumentScope : public QWidget {
    Q_OBJECT
public:
    enum Kind { OpenDocument, Documents, Study };
    TDocumentScope(TCommandHost &host, QWidget *parent);
    ~TDocumentScope() override;

    Kind Current() const;
    // The counted codes of the code list in use: the loaded one, else the study's,
    // else the one chosen with the documents. Empty: none.
    const TTagArray &Codes() const { return codes; }
    // The documents to read (for the open document: none, see OpenText).
    QStringList Paths() const;
    // The open document: its path and text.
    QString OpenPath() const;
    QString OpenText() const;
    // The study chosen last (FilePath empty: none).
    TStudyFile &StudyFile() { return study; }
    // Why the scope cannot be used now, or empty; needCodes: the work needs a code list.
    QString Problem(bool needCodes = true) const;
    // Reads the codes again (a code list loaded meanwhile).
    void Refresh();

signals:
    void Changed();

private:
    void choose(int kind);
    void fillValues();

    TCommandHost &host;
    QComboBox *kind;
    QComboBox *attribute;
    QComboBox *value;
    QLabel *chosen;
    std::unique_ptr<TFileDialog> files, studies, codeLists;
    QStringList paths;
    TTagArray codes, ownCodes;
    TStudyFile study;
};
