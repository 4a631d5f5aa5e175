#pragma once
// The figures of the study's and the agreement's reports, and the pages of
// segments that a cell of the documents' heat map leads to.
#include <QList>
#include <QString>

#include "codelist/TagInfo.h"
#include "stats/Charts.h"
#include "study/Agreement.h"
#include "study/Study.h"

// Segments per code; segments per document and code (each cell leads to that
// document's page of segments, anchored at the code); codes that meet; with
// attributes, per attribute the segments per code and value.
QList<TChart> StudyCharts(const TStudy &study, const QString &reportPath);
// Per code: Krippendorff's alpha over all text and coded text only, and the
// segments matched.
QList<TChart> AgreementCharts(const TAgreement &agreement);

// The folder beside the report that holds the pages (the report's name without
// extension, then "-segments"), and a document's page in it, relative to the
// report: "study-segments/3.htm", the documents numbered from 1.
QString SegmentPagesFolder(const QString &reportPath);
QString SegmentPageLink(const QString &reportPath, int document, int code);
// Reads every document with segments again and writes its page: its segments
// grouped by code, each code's heading anchored "c" and its number from 1. tags:
// the code list the study counted. Throws EFileError as reading and writing do.
void WriteSegmentPages(const TTagArray &tags, const TStudy &study, const QString &reportPath, int threads = 0);
