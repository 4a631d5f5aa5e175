#pragma once
// Changes to codes carried through document files: a preview first, then every
// file written or none, with a restore point that brings them all back.
//
// A plain text keeps its encoding, byte-order mark and line breaks (only the tags'
// bytes change); an RTF file is read, its tags edited in place, so formatting and
// memos stay on their text, and written again.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <set>
#include <vector>

#include "recode/CodeChanges.h"
#include "stats/Segments.h"

class QTextDocument;

// What a change does, the same in every document.
struct TCodeChange {
    enum Kind { Rename, Merge, Split, Delete, Move };
    Kind What = Rename;
    TTagInfo Code;  // the code changed (Merge: the one merged away)
    // Rename: the code renamed; Merge: the one merged into; Split: the new code;
    // Move: the code with its new Parent.
    TTagInfo Other;
    TMergeMode Mode = TMergeMode::KeepBoth;
    // Split: per document path, the numbers of the segments to move (TCodeRewrite).
    std::map<QString, std::set<int>> Chosen;

    TCodeRewrite Rewrite(const QString &path, const QString &text) const;
    // For the log: rename "A" to "B" in 12 documents.
    QString Describe(int documents) const;
};

class TCodeListFile;
// The same change in the code list file: the section renamed, removed (its
// children moved up to its parent, or to the code merged into), added after the
// code split, or given its new parent.
void ChangeCodeList(TCodeListFile &file, const TCodeChange &change, const TTagArray &tags);

// A document's text as the change sees it: an RTF file's with one character per
// document position (a paragraph break is "\n").
QString RichDocumentText(const QTextDocument &doc);
// Applies rewrite (made on RichDocumentText(doc)) through cursors in one edit
// block, from the end, each new tag in the format of the tag it replaces.
void ApplyRewrite(QTextDocument &doc, const TCodeRewrite &rewrite);

struct TDocumentPreview {
    QString Path;
    int Tags = 0; // tags that change
    std::vector<TChangePlace> Places;
    std::vector<TSegmentContext> Contexts; // of the first few places
    QString Problem; // why the document cannot be changed; empty when it can
    // What the check before writing compares.
    qint64 Size = -1;
    QDateTime Modified;
    QByteArray Hash;
};
// How many places a preview shows in context.
constexpr int PreviewPlaces = 5;

// What a preview tells: per document the tags that change and its first places in
// context (the open document's, when given, first), the totals, and the documents
// that cannot be changed with why.
struct TPreviewSummary {
    QString Details;
    int Tags = 0;
    int Documents = 0;
    QStringList Problems;
};
TPreviewSummary SummarizePreview(const QString &openName, const TCodeRewrite *open, const QString &openText,
                                 const std::vector<TDocumentPreview> &files);
std::vector<TDocumentPreview> PreviewChange(const TCodeChange &change, const QStringList &paths);

// One more file written with the documents (the code list): its new bytes.
struct TExtraFile {
    QString Path;
    QByteArray Bytes;
};

// Writes every previewed document that changes, and extra, or nothing: each is
// checked first (still there, not read-only, unchanged since the preview), the new
// files written beside their targets, and only then put in place. The previous
// files are copied first into a restore point, a new folder under restoreBase
// (given back). Throws ECodeChangeError naming the file and why.
QString ApplyChange(const TCodeChange &change, const std::vector<TDocumentPreview> &preview,
                    const std::vector<TExtraFile> &extra, const QString &restoreBase);

// The folder of restore points beside a study or document folder.
QString RestoreBase(const QString &folder);
// The newest restore point under base; empty when there is none.
QString LastRestorePoint(const QString &base);
// The files a restore point puts back, from its manifest.
QStringList RestorePointFiles(const QString &point);
// Puts back every file of the newest restore point, all or nothing, and removes
// it; gives the files put back. Refuses (ECodeChangeError naming it) a file that
// changed since. Throws too when there is nothing to undo.
QStringList UndoLastChange(const QString &base);
