#pragma once
// A list of coded segments as a page of quotes and as a table for spreadsheets.
#include <QByteArray>
#include <QList>
#include <QString>

#include "codelist/TagInfo.h"
#include "stats/Segments.h"

// One segment as exported: the code, the document it comes from (empty: the open
// document), its line and column, its text and its context.
struct TQuote {
    int Code = 0;
    QString Document;
    int Line = 0;
    int Column = 0;
    QString Text;
    TSegmentContext Context;
    QString Memo; // the memo on the segment's text, if any
};
using TQuoteList = QList<TQuote>;

// The quote of a segment of text.
TQuote MakeQuote(const QString &text, const TSegment &segment, const QString &document = QString());

// A page (UTF-8) of the quotes grouped by code, the codes in code-list order and
// the quotes of each in the order given: the code's name in its colour with its
// number of quotes (the heading anchored "c" and the code's number from 1), then per quote its document, line and column and its context
// with the segment in bold. Every text from a document or the code list is escaped
// for HTML. The page's title names document, when given.
QByteArray FormatSegmentsHtml(const TQuoteList &quotes, const TTagArray &tags, const QString &document = QString());
// A table with the rules of the statistics table (UTF-8 with a byte-order mark,
// quoting, the formula guard), one row per quote in the order given: No., Code,
// Document (only when a quote has one), Line, Column, Segment, Context.
QByteArray FormatSegmentsCsv(const TQuoteList &quotes, const TTagArray &tags);
// Write them to path; throw EFileError when it cannot be written.
void WriteSegmentsHtml(const TQuoteList &quotes, const TTagArray &tags, const QString &path,
                       const QString &document = QString());
void WriteSegmentsCsv(const TQuoteList &quotes, const TTagArray &tags, const QString &path);
