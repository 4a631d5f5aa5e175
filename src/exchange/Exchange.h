#pragma once
// The exchange commands' work, free of widgets: coded documents to a project file
// and back, code lists to codebooks and back.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "codelist/TagInfo.h"
#include "exchange/CodeList.h"
#include "exchange/Project.h"

// A memo of a document: [Start, Start + Length) of its text as the editor reports it.
struct TDocumentMemo {
    qsizetype Start = 0;
    qsizetype Length = 0;
    QString Text;
};

// A coded document as a source: the text without its tags, each segment a
// selection in code points of that text. unpaired, when given, grows by the tags
// left in the text for want of their partner.
// memos (places in coded) go with the text they are on.
TExchangeSource SourceFromDocument(const QString &name, const QString &coded, const TCodebookOfList &codes,
                                   int *unpaired = nullptr, const QList<TDocumentMemo> &memos = {});
// A source as a coded document: entries[i] gives the tags of project.Codes[i].
QString CodedDocument(const TExchangeSource &source, const TExchangeProject &project,
                      const QList<TCodeListEntry> &entries);

struct TDocument {
    QString Name; // the source's name: the file name without its folder and extension
    QString Text; // as the editor reports it
    QList<TDocumentMemo> Memos = {};
    QString Memo = {}; // on the whole document
    QList<TExchangeValue> Values = {}; // its attributes, written as a case's variables
};
// The name a document file gives its source.
QString SourceName(const QString &path);
// A document file as a source to export: its text as Open File shows it, with the
// memos Open File would show. Throws EFileError naming the path.
TDocument ReadExportDocument(const QString &path);

struct TExported {
    int Segments = 0;
    int Unpaired = 0; // tags without their partner, exported as text
    QStringList Uncoded; // documents without a segment of the code list
    int Memos = 0;       // memos written, document memos included
};
// Writes documents, coded with tags (the loaded code list), as one project.
TExported ExportProject(const QString &path, const QList<TDocument> &documents, const TTagArray &tags);

struct TImported {
    QStringList Files;   // documents written, then the code list
    QStringList Skipped; // what the project held that was not taken
    int Segments = 0;
    // What the user should know of what was changed or left out, one sentence each:
    // codes sharing a GUID, codings of unknown codes, NUL characters, notes,
    // descriptions and users.
    QStringList Notices;
    // Notes and descriptions, which the documents have no place for, and the users.
    QList<TExchangeNote> Notes;
    QStringList Users;
    // The project's variables, and each document's values (in the order of Files).
    QStringList Variables;
    QList<QList<TExchangeValue>> Values;
};
// Writes each plain-text source of a project as a coded document, and the code list
// for them. One source goes to chosen itself; several go beside it, each named
// chosen's name, " - " and the source's name without a document file's suffix
// (".txt", ".docx", ...). The code list goes beside chosen with
// the extension .ini. Codes the loaded list (known) has keep its tags. Only chosen
// may already exist (the user agreed to replace it): throws EFileError, writing
// nothing, when another of the files does. The files are written into a hidden
// folder beside chosen and moved into place together at the end, so an import that
// fails or is interrupted leaves none of them. A NUL in a source's text (which the
// documents cannot hold: they end at it) becomes U+FFFD.
// progress(done, total) is called after each document.
TImported ImportProjectDocuments(const QString &projectPath, const QString &chosen, const TTagArray &known,
                                 const std::function<void(int, int)> &progress = {});

// A codebook file or a project's codebook as a code list file; returns the codes.
// Throws before the codes are named when they cannot fit in a code list.
int ImportCodebook(const QString &codebookPath, const QString &iniPath);
