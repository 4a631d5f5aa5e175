#pragma once
#include <QString>

#include <utility>
#include <vector>

#include "patterns/RegExpr.h"
#include "codelist/TagInfo.h"
#include "speakers/Speakers.h"

class TRichEdit;

// text with every match of pattern wrapped: the template beginTag + "$0" + endTag is
// expanded for each match; places, when given, gets where each went. Throws ERegExpr
// for a faulty pattern.
// within, when given: only matches that lie wholly inside one of its ranges.
QString WrapMatches(const QString &text, const QString &beginTag, const QString &endTag, const QString &pattern,
                    bool caseSensitive, std::vector<TRegExpr::TReplacement> *places = nullptr,
                    const TRanges *within = nullptr);

// Runs every code's pattern over the document, in list order, each on the result of
// the codes before it. A faulty pattern ends the run; earlier codes' changes stay.
// moved, when given, holds rising positions in the text before; each is moved to
// where its character stands in the text set, also when a pattern ends the run.
// speakers, when given, restricts every code to the turns chosen (only matches
// inside one turn's own text, after its label), found afresh in the text each
// code works on.
void AutoTag(TTagArray tags, TRichEdit &editor, std::vector<int> *moved = nullptr,
             const TSpeakerChoice *speakers = nullptr);
// One code's pattern over the document, only its matches that lie wholly inside
// within (ranges of the editor's text, rising: another code's segments). One step
// to undo; moved as for AutoTag.
void AutoTagWithin(const TTagInfo &tag, const TRanges &within, TRichEdit &editor, std::vector<int> *moved = nullptr);
// Wraps each stretch [from, to) of the document (CR LF indexes, rising, apart) in
// tag's begin and end tags: one step to undo; moved as for AutoTag.
void CodeStretches(const TTagInfo &tag, const std::vector<std::pair<int, int>> &stretches, TRichEdit &editor,
                   std::vector<int> *moved = nullptr);
// How many matches pattern has in text (Auto Code's reading of it); a faulty
// pattern gives -1 and its error in error.
int CountMatches(const QString &pattern, bool caseSensitive, const QString &text, QString *error = nullptr);
