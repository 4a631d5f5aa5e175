#pragma once
#include "codelist/TagInfo.h"

inline TTagInfo TestCode(const char *name, const char *begin, const char *end)
{
    TTagInfo t;
    t.Name = name;
    t.BeginTag = begin;
    t.EndTag = end;
    return t;
}
