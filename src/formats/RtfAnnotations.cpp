/*
 * Turns memos into RTF annotation groups while a writer moves through the text, and the document
 * memo into a header group. Two index lists, sorted by start and by end, each have a cursor that
 * only moves forward. So Before must be called with positions that never decrease, and Finish once
 * after them.
 */
#include "formats/RtfAnnotations.h"

#include "formats/RtfEscape.h"

#include <algorithm>
#include <numeric>

namespace {

void appendGroup(QByteArray &out, const char *word, QStringView text)
{
    out += "{\\*\\";
    out += word;
    // The space ends the control word; without it, text starting with a digit would be read as its
    // parameter.
    out += ' ';
    AppendRtfText(out, text);
    out += '}';
}

// A reader's short form of the author: the first letter of each word.
QString initialsOf(const QString &author)
{
    QString initials;
    // Skipping empty parts keeps front() valid when spaces are doubled.
    for (const QString &word : author.split(u' ', Qt::SkipEmptyParts))
        initials += word.front();
    return initials;
}

} // namespace

void AppendRtfText(QByteArray &out, QStringView text) { AppendRtfEscaped(out, text, TRtfText::Memo); }

QByteArray RtfInfoGroup(const QString &documentMemo)
{
    if (documentMemo.isEmpty())
        return QByteArray();
    QByteArray out = "{\\info{\\doccomm ";
    AppendRtfText(out, documentMemo);
    out += "}}";
    return out;
}

TRtfAnnotations::TRtfAnnotations(const QList<TMemo> &memos)
    : memos(memos), starts(size_t(memos.size())), ends(size_t(memos.size())), started(size_t(memos.size()))
{
    std::iota(starts.begin(), starts.end(), size_t(0));
    std::iota(ends.begin(), ends.end(), size_t(0));
    std::stable_sort(starts.begin(), starts.end(),
                     [this](size_t a, size_t b) { return this->memos[a].Start < this->memos[b].Start; });
    std::stable_sort(ends.begin(), ends.end(),
                     [this](size_t a, size_t b) { return this->memos[a].End < this->memos[b].End; });
}

void TRtfAnnotations::start(size_t memo, QByteArray &out)
{
    // Both Before and end() come here, so the flag keeps the anchor single.
    if (started[memo])
        return;
    started[memo] = true;
    out += "{\\*\\atrfstart " + QByteArray::number(memos[memo].Id) + '}';
}

void TRtfAnnotations::end(size_t memo, QByteArray &out)
{
    start(memo, out); // a range the writer never reached still gets both anchors
    const TMemo &m = memos[memo];
    const QByteArray id = QByteArray::number(m.Id);
    out += "{\\*\\atrfend " + id + '}';
    // RtfReader attaches the initials and author read so far when the annotation group closes, so
    // they go first.
    appendGroup(out, "atnid", initialsOf(m.Author));
    appendGroup(out, "atnauthor", m.Author);
    out += "\\chatn{\\*\\annotation{\\*\\atnref " + id + '}';
    AppendRtfText(out, m.Text);
    out += '}';
}

void TRtfAnnotations::Before(qsizetype position, QByteArray &out)
{
    // Ends go first: at 5, memo 0-5 closes before memo 5-8 opens.
    for (; nextEnd < ends.size() && memos[ends[nextEnd]].End <= position; ++nextEnd)
        end(ends[nextEnd], out);
    for (; nextStart < starts.size() && memos[starts[nextStart]].Start <= position; ++nextStart)
        start(starts[nextStart], out);
}

void TRtfAnnotations::Finish(QByteArray &out)
{
    for (; nextEnd < ends.size(); ++nextEnd)
        end(ends[nextEnd], out);
}
