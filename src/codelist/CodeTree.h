#pragma once
// The codes' tree: a code's "parent" key names another section of the list. Any
// depth; the entries keep their file order, which is the order of every level.
#include <QByteArray>
#include <QList>

#include "codelist/TagInfo.h"
#include "platform/Errors.h"

// A parent that is no code of the list, a separator, or a cycle; the message names
// the section.
class ECodeTreeError : public EPlatformError { using EPlatformError::EPlatformError; };

struct TCodeTree {
    QList<int> Parent;          // per entry: its parent's index, -1 at the top
    QList<QList<int>> Children; // per entry: its children, in file order
    QList<int> Depth;           // per entry: 0 at the top
    QList<int> Roots;           // entries at the top, in file order

    // Everything below entry i, depth first, each child before its children.
    QList<int> Descendants(int i) const;
    // All entries, each parent followed by its subtree: the order the views show.
    QList<int> Order() const;
    bool IsAncestor(int ancestor, int i) const;
};

// Throws ECodeTreeError. A section's parent is the first code of that name.
TCodeTree BuildCodeTree(const TTagArray &list);
// The same for a list that was read (and so checked) already; a broken tree, which
// such a list never has, gives every entry at the top.
TCodeTree CodeTreeOf(const TTagArray &list);
