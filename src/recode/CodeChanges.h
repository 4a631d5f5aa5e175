#pragma once
// Changes to codes carried through a coded text: each a pure rewrite of the text
// into a list of edits (old tags replaced or removed), made the way Statistics
// reads segments: a segment is a begin tag and the NEXT end tag of its code.
#include <QString>

#include <set>
#include <vector>

#include "codelist/TagInfo.h"
#include "platform/Errors.h"

// A change that cannot be made in a text (the message says why).
class ECodeChangeError : public EPlatformError { using EPlatformError::EPlatformError; };

struct TTagPlace {
    int Start = 0;
    int Length = 0;
    int End() const { return Start + Length; }
};

// One code's tags in a text, as Statistics reads them.
struct TCodeTagPlaces {
    struct Pair {
        TTagPlace Begin, End;
        bool Blank = false; // nothing but blanks between: not a segment
    };
    std::vector<Pair> Pairs; // in text order; they never overlap
    // Tags that form no segment: a begin tag with no end tag after it or inside a
    // segment of its own code, an end tag with no begin tag before it. A tag that
    // is both (the same tag at both ends) counts as a begin tag.
    std::vector<TTagPlace> StrayBegins, StrayEnds;
    bool Empty() const { return Pairs.empty() && StrayBegins.empty() && StrayEnds.empty(); }
};
// Throws ERegExpr when the code's tags form no valid pattern, ECodeChangeError
// when it has no begin or no end tag.
TCodeTagPlaces FindCodeTags(const QString &text, const TTagInfo &code);

// [Start, Start + Length) of the old text becomes Text.
struct TTextEdit {
    int Start = 0;
    int Length = 0;
    QString Text;
};

// What the preview shows of one place, in the old text.
struct TChangePlace {
    enum Kind { Renamed, Joined, JoinedNested, Removed, StrayRemoved, Moved };
    int Start = 0;  // the segment's begin tag (a stray tag: the tag)
    int Length = 0; // to the end of its end tag
    Kind What = Renamed;
};

struct TCodeRewrite {
    std::vector<TTextEdit> Edits; // by Start, never overlapping
    std::vector<TChangePlace> Places; // by Start
    int TagsChanged() const { return int(Edits.size()); }
    bool Empty() const { return Edits.empty(); }
    QString Apply(const QString &text) const;
    // Where index of the old text lies in the new one (an index inside a replaced
    // tag goes to the start of its replacement).
    int NewIndex(int index) const;
};

// Every begin and end tag of code (stray ones too) becomes renamed's. Renamed's tags
// must not be in the text already (they would mix with the code's): throws
// ECodeChangeError.
TCodeRewrite RenameTags(const QString &text, const TTagInfo &code, const TTagInfo &renamed);

// Merging code from into code into. Where a segment of one and a segment of the
// other overlap or nest they always become one segment of into, from the first
// begin tag to the last end tag (two segments of one code can not nest: the inner
// end tag would end the outer one); Join also joins those that touch, with
// nothing but blanks between them. Stray tags of both codes are removed: they
// would pair with the merged tags. Throws ECodeChangeError when the result would
// not read back as those segments (tags that overlap a third code's).
enum class TMergeMode { KeepBoth, Join };
TCodeRewrite MergeCodes(const QString &text, const TTagInfo &from, const TTagInfo &into, TMergeMode mode);

// The chosen segments of code (their numbers among its segments, from 0, in text
// order; blank pairs are no segments) get the new code's tags.
// The new code's tags must not be in the text yet (ECodeChangeError).
TCodeRewrite MoveSegments(const QString &text, const TTagInfo &code, const std::set<int> &chosen,
                          const TTagInfo &newCode);

// Every begin and end tag of code removed, stray ones too; the text stays.
TCodeRewrite RemoveTags(const QString &text, const TTagInfo &code);

// Literal tags as the code list writes them (what coding by hand puts in).
QString BeginTagText(const TTagInfo &code);
QString EndTagText(const TTagInfo &code);
