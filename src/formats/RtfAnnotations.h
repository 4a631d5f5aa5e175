#pragma once
// Memos in RTF, as word processors write comments: a memo on a range is an
// annotation anchored to it,
//   {\*\atrfstart N}text{\*\atrfend N}{\*\atnid AR}{\*\atnauthor Ana Ruiz}\chatn
//   {\*\annotation{\*\atnref N}memo text}
// and the document memo is the document comment, {\info{\doccomm memo text}}.
// The RTF writer walks the document in order and lets TRtfAnnotations put the
// groups between its runs; RtfReader reads them back.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

#include "platform/Memos.h"

// A memo's text as ASCII-only RTF that RtfReader reads back as it was: \, { and }
// escaped, tabs as \tab, CR LF (a paragraph break, as comments from word processors
// have them) as \par, a lone LF (a new line typed in the memo editor) as \line, the
// rest outside printable ASCII, a lone CR too, as \uN? (N signed 16-bit; the file
// must say \uc1).
void AppendRtfText(QByteArray &out, QStringView text);
// The header group for the document memo, {\info{\doccomm ...}}; empty without one.
// It goes after the font and colour tables.
QByteArray RtfInfoGroup(const QString &documentMemo);

// Writes the anchors and annotations of memos (as AllMemos gives them: document
// positions) while the writer goes through the text.
class TRtfAnnotations {
public:
    explicit TRtfAnnotations(const QList<TMemo> &memos);
    bool IsEmpty() const { return starts.empty(); }
    // Before the writer puts out what stands at position (the first character of
    // a run, or the paragraph break at position): the ends of the memos that end
    // at or before it, each with its annotation, then the starts of those that
    // start at or before it.
    void Before(qsizetype position, QByteArray &out);
    // After the last run, before the document's closing brace: what is still open.
    void Finish(QByteArray &out);

private:
    void start(size_t memo, QByteArray &out);
    void end(size_t memo, QByteArray &out);

    QList<TMemo> memos;
    std::vector<size_t> starts, ends; // indexes into memos, by start and by end
    std::vector<bool> started;
    size_t nextStart = 0, nextEnd = 0;
};
