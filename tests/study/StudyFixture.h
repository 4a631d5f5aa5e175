#pragma once
#include "codelist/TagInfo.h"

// A code with the given name and tags.
inline TTagInfo StudyCode(const char *name, const char *begin, const char *end)
{
    TTagInfo t;
    t.Name = name;
    t.BeginTag = begin;
    t.EndTag = end;
    t.ColorHex = "00FF00";
    return t;
}
