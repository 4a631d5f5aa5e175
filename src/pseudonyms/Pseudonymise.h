#pragma once
// Putting a key to documents: what would be replaced where (the preview), the
// copies or the documents themselves replaced all at once, the report of it, and
// the scan afterwards for anything of the key left behind.
//
// Only the text outside tags is replaced: a tag is what a code of the code list
// begins or ends a segment with; without a code list every "<...>" counts as a
// tag. A match that would run into a tag (a name with a tag inside it) is refused,
// and with it the whole run, so that nothing is half done.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "codelist/TagInfo.h"
#include "pseudonyms/Key.h"

class TPseudonymMatcher;

// A "<...>" run as a tag, for documents without a code list.
TTagArray AngleTags();

struct TPlace {
    QString Document;    // the file, as given
    QString Where;       // "text", "memo", "document memo", "attribute NAME", "code name"
    int Line = 1;        // from 1, in that text
    int Column = 1;
    int Entry = 0;       // index into the key
    QString Found;       // as the text had it
    QString Replacement; // what it became
    QString Context;     // some text either side, line breaks as spaces
    bool Reversible = true; // the key applied backwards gives Found again
};

struct TRefusal {
    QString Document;
    QString Where;
    int Line = 1;
    int Column = 1;
    QString Found;
    QString Context;
};

// One text replaced. tags: where tags are (none for memo texts and other values).
struct TTextResult {
    QString Text;
    QList<TPlace> Places;
    QList<TRefusal> Refusals;
    // Replacements that stood in the text before: the key applied backwards would
    // turn them into originals too.
    QList<TPlace> Already;
};
TTextResult PseudonymiseText(const QString &text, const TPseudonymMatcher &key, const TPseudonymMatcher *reverse,
                             const TTagArray *tags, const QString &document = QString(),
                             const QString &where = QStringLiteral("text"));

// One document file (.txt in its encoding, .rtf with its formats and memos).
struct TDocumentResult {
    QString Source;
    QByteArray Bytes; // the new file; the old bytes where nothing was replaced
    QList<TPlace> Places;
    QList<TRefusal> Refusals;
    QList<TPlace> Already;
    bool Changed = false;
};
// Throws EFileError for a file that cannot be read or is of another kind.
TDocumentResult PseudonymiseFile(const QString &path, const TPseudonymMatcher &key, const TPseudonymMatcher *reverse,
                                 const TTagArray &tags);

// What is to be pseudonymised: documents, with a study's file or a code list.
struct TPseudonymJob {
    QStringList Documents; // absolute paths
    QString StudyFile;     // empty: the documents alone
    QString CodeList;      // empty: none ("<...>" are tags)
};
// A study's documents and code list.
TPseudonymJob StudyJob(const QString &studyPath);

struct TPseudonymPlan {
    TPseudonymKey Key;
    TPseudonymJob Job;
    QList<TDocumentResult> Documents; // in the job's order
    QList<TPlace> OtherPlaces;        // attribute values, code names
    QByteArray StudyBytes;            // the study's new file (with a study)
    QByteArray CodeListBytes;         // the code list's new file (with a code list)
    QStringList Ambiguous;            // replacements the key cannot be reversed on
    QList<int> PerEntry;              // places per key entry
    QList<TRefusal> Refusals() const;
    QList<TPlace> Places() const; // all, documents first
    int NotReversible() const;
};
// Works everything out without writing anything, on up to threads threads (0: a
// thread per core). Throws EFileError for a file that cannot be read.
TPseudonymPlan PlanPseudonyms(const TPseudonymKey &key, const TPseudonymJob &job, int threads = 0);

struct TPseudonymWritten {
    QStringList Files;   // written, documents first
    QString Report;      // the report's path (CSV)
    QString HtmlReport;  // the same report as a page, beside it
    QString RestorePoint; // in place: the folder holding the previous files
};
// New copies in folder (the documents under their paths relative to the study's
// folder, or their file names), the originals untouched; the report beside the
// folder, not in it (the CSV and the HTML page). Nothing is written when the plan has refusals (EPlatformError
// naming the first) or any file fails (EFileError; the copies written so far are
// removed).
TPseudonymWritten WriteCopies(const TPseudonymPlan &plan, const QString &folder);
// The files themselves replaced, after the previous ones are copied into a restore
// point, ".velmora-restore/DATE-TIME/" beside the study (or the first document),
// where the report goes too.
TPseudonymWritten WriteInPlace(const TPseudonymPlan &plan);
// Puts the files of a restore point back where they came from.
void RestorePseudonyms(const QString &restorePoint);

// The preview of a plan as text: what is refused, the places per document and per
// entry of key, what cannot be reversed, and every place with its context.
QString DescribePlan(const TPseudonymKey &key, const TPseudonymPlan &plan);

// The report: a row per place (document, where, line, column, original, found,
// replacement, reversible), UTF-8 CSV with a mark.
QByteArray ReportBytes(const TPseudonymPlan &plan);
// The same as an HTML page (UTF-8): how many places in how many files, then a
// table of them; every text from the documents and the key escaped.
QByteArray ReportHtmlBytes(const TPseudonymPlan &plan);

// Anything of the key found in files after applying it.
struct TRemaining {
    QString File;
    QString Where;
    int Line = 1;
    int Column = 1;
    QString Found;
    bool InTag = false; // inside a tag, which is never replaced
};
// Searches every file under each path (a folder is searched whole) for every
// original of the key in any case: documents with their memos, studies, code lists,
// reports and exports alike. tags: for documents, where tags are.
QList<TRemaining> ScanForOriginals(const TPseudonymKey &key, const QStringList &paths, const TTagArray &tags = {});
