/*
 * Turns the parent names of a code list into indexes and walks the tree they form. BuildCodeTree
 * resolves the names, then rejects cycles, and only then fills Roots and Children. Order and
 * Descendants recurse through Children without a guard of their own, so they rely on that
 * sequence.
 */
#include "codelist/CodeTree.h"

#include "platform/CodePage.h"

namespace {

void appendSubtree(const TCodeTree &tree, int i, QList<int> &out)
{
    for (int c : tree.Children[i]) {
        out.append(c);
        appendSubtree(tree, c, out);
    }
}

QString quoted(const QByteArray &name) { return QLatin1Char('"') + FromAnsi(name) + QLatin1Char('"'); }

} // namespace

QList<int> TCodeTree::Descendants(int i) const
{
    QList<int> out;
    appendSubtree(*this, i, out);
    return out;
}

QList<int> TCodeTree::Order() const
{
    QList<int> out;
    for (int r : Roots) {
        out.append(r);
        appendSubtree(*this, r, out);
    }
    return out;
}

bool TCodeTree::IsAncestor(int ancestor, int i) const
{
    // An index outside the list gives false through value(), and an entry is not its own ancestor.
    for (int p = Parent.value(i, -1); p >= 0; p = Parent[p])
        if (p == ancestor)
            return true;
    return false;
}

TCodeTree BuildCodeTree(const TTagArray &list)
{
    const int n = int(list.size());
    TCodeTree tree;
    tree.Parent.fill(-1, n);
    tree.Children.resize(n);
    tree.Depth.fill(0, n);
    for (int i = 0; i < n; ++i) {
        const TTagInfo &t = list[i];
        if (t.Parent.isEmpty())
            continue;
        int p = -1;
        // Names are compared byte for byte, letter case included.
        for (int j = 0; j < n && p < 0; ++j)
            if (list[j].Name == t.Parent)
                p = j;
        if (p < 0)
            throw ECodeTreeError(QStringLiteral("The parent %1 of the code %2 is not in the code list")
                                     .arg(quoted(t.Parent), quoted(t.Name)));
        if (IsSeparator(list[p]))
            throw ECodeTreeError(QStringLiteral("The parent of the code %1 is a separator").arg(quoted(t.Name)));
        tree.Parent[i] = p;
    }
    for (int i = 0; i < n; ++i) {
        // A walk up that takes more steps than there are entries goes round.
        int steps = 0;
        // steps ends as the number of ancestors: C under B under A gets depth 2. The p == i test
        // misses a cycle that i merely leads into. If C comes first of three, under A, while A and
        // B are each other's parent, the walk goes A, B, A, B and the fourth step exceeds n.
        for (int p = tree.Parent[i]; p >= 0; p = tree.Parent[p]) {
            if (p == i || ++steps > n)
                throw ECodeTreeError(QStringLiteral("The code %1 is its own ancestor: its parents go round in a circle")
                                         .arg(quoted(list[i].Name)));
        }
        tree.Depth[i] = steps;
    }
    for (int i = 0; i < n; ++i) {
        if (tree.Parent[i] < 0)
            tree.Roots.append(i);
        else
            tree.Children[tree.Parent[i]].append(i);
    }
    return tree;
}

TCodeTree CodeTreeOf(const TTagArray &list)
{
    try {
        return BuildCodeTree(list);
    } catch (const ECodeTreeError &) {
        TTagArray flat = list;
        // With no parent names left, neither check can throw in the second build; the caller's
        // list keeps its own.
        for (TTagInfo &t : flat)
            t.Parent.clear();
        return BuildCodeTree(flat);
    }
}
