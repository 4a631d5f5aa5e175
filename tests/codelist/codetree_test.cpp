/*
 * Checks how codes that name their parents become a tree. Small lists written as text are turned
 * into entries, BuildCodeTree links them by index, and the result is compared as one line of text
 * or through its lists of children and roots. Broken parent links must end in ECodeTreeError, both
 * from the builder and from ReadTagList, which reads the parents from a file.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "codelist/CodeTree.h"
#include "formats/IniFile.h"

namespace {

// "Name<Parent" per entry.
TTagArray List(const QList<QByteArray> &specs)
{
    TTagArray list;
    for (const QByteArray &s : specs) {
        TTagInfo &t = list.emplace_back();
        // "Kid<Family" gives the name "Kid" and the parent "Family". Without "<" the whole text is
        // the name and the parent stays empty, which makes a root.
        const qsizetype lt = s.indexOf('<');
        t.Name = lt < 0 ? s : s.left(lt);
        if (lt >= 0)
            t.Parent = s.mid(lt + 1);
    }
    return list;
}

// The tree as one line: each entry in view order, indented by its depth.
std::string Shape(const TTagArray &list, const TCodeTree &tree)
{
    QByteArray out;
    // One dot per level: a grandchild such as "Niece" prints as "..Niece". The blank after the
    // last entry is trimmed off.
    for (int i : tree.Order())
        out += QByteArray(tree.Depth[i], '.') + list[i].Name + ' ';
    return out.trimmed().toStdString();
}

TEST(CodeTree, Table)
{
    struct Case {
        QList<QByteArray> list;
        const char *shape; // or the error's message
    } cases[] = {
        {{"A", "-", "B"}, "A - B"},
        // Children in file order, under a parent that comes after them too.
        {{"Kid<Family", "Work", "Family", "Aunt<Family", "Niece<Aunt"}, "Work Family .Kid .Aunt ..Niece"},
        {{"A<A"}, "The code \"A\" is its own ancestor: its parents go round in a circle"},
        {{"A<C", "B<A", "C<B"}, "The code \"A\" is its own ancestor: its parents go round in a circle"},
        {{"A", "B<Nobody"}, "The parent \"Nobody\" of the code \"B\" is not in the code list"},
        {{"-", "B<-"}, "The parent of the code \"B\" is a separator"},
    };
    // Trees and error messages end up in the same string, so one comparison serves both kinds of
    // row. In the circle of three, the message names "A", the first in the list.
    for (const Case &c : cases) {
        const TTagArray list = List(c.list);
        std::string got;
        try {
            got = Shape(list, BuildCodeTree(list));
        } catch (const ECodeTreeError &e) {
            got = e.message().toStdString();
        }
        EXPECT_EQ(got, c.shape);
    }
}

TEST(CodeTree, DescendantsAndAncestors)
{
    // The tree speaks in list indexes: Family 0, Aunt 1, Niece 2, Son 3, Work 4.
    const TTagArray list = List({"Family", "Aunt<Family", "Niece<Aunt", "Son<Family", "Work"});
    const TCodeTree tree = BuildCodeTree(list);
    // Descendants go all the way down and so include Niece, while Children holds only the direct
    // ones, 1 and 3.
    EXPECT_EQ(tree.Descendants(0), (QList<int>{1, 2, 3}));
    EXPECT_EQ(tree.Descendants(4), QList<int>());
    EXPECT_EQ(tree.Children[0], (QList<int>{1, 3}));
    EXPECT_EQ(tree.Roots, (QList<int>{0, 4}));
    EXPECT_TRUE(tree.IsAncestor(0, 2));
    EXPECT_FALSE(tree.IsAncestor(2, 0));
}

// The reader takes parent= like any key, and refuses a list whose tree is broken.
TEST(CodeTree, ReadTagListReadsParentsAndRefusesABrokenTree)
{
    ScratchDir dir;
    // The key has a capital and the value has blanks around it; both must still give the parent
    // "Family".
    WriteBytes(dir.path("good.ini"), "[Family]\n[Aunt]\nParent = Family \n");
    TTagArray list;
    ReadTagList(TIniFile(dir.path("good.ini")), list);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].Parent, "Family");

    WriteBytes(dir.path("bad.ini"), "[Family]\nparent=Aunt\n[Aunt]\nparent=Family\n");
    EXPECT_THROW(ReadTagList(TIniFile(dir.path("bad.ini")), list), ECodeTreeError);
    // The list still held the two good entries before this call. A broken tree leaves it empty,
    // not with the old or the unlinked entries.
    EXPECT_TRUE(list.isEmpty());
}

} // namespace
