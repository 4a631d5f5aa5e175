#pragma once
#include <QString>

#include "codelist/TagInfo.h"

class TRichEdit;

// text with every match of pattern wrapped: the template beginTag + "$0" + endTag is
// expanded for each match. Throws ERegExpr for a faulty pattern.
QString WrapMatches(const QString &text, const QString &beginTag, const QString &endTag, const QString &pattern,
                    bool caseSensitive);
// Runs every code's pattern over the document, in list order, each on the result of
// the codes before it. A faulty pattern ends the run; earlier codes' changes stay.
void AutoTag(TTagArray tags, TRichEdit &editor);
