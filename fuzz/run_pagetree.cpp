// fuzzes: garner_runcore
// The page tree over any markup: every element lies inside the text and inside its parent,
// its parts come in order, children follow one another, and each element is found again
// by where its start tag begins.
#include "FuzzInput.h"
#include "PageTree.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString source = FuzzText(data, size);
    const TPageTree tree(source);
    for (int i = 0; i < tree.Count(); ++i) {
        const TPageNode &node = tree.Node(i);
        if (!(0 <= node.Start && node.Start < node.StartTagEnd && node.StartTagEnd <= node.InnerEnd
              && node.InnerEnd <= node.End && node.End <= source.size()))
            abort();
        if (source[node.Start] != u'<' || tree.NodeStartingAt(node.Start) != i)
            abort();
        if (node.Parent >= 0) {
            const TPageNode &parent = tree.Node(node.Parent);
            if (node.Start < parent.StartTagEnd || node.End > parent.InnerEnd || !tree.IsInside(i, node.Parent))
                abort();
        }
        qsizetype last = node.StartTagEnd;
        for (const int child : node.Children) {
            if (tree.Node(child).Parent != i || tree.Node(child).Start < last)
                abort();
            last = tree.Node(child).End;
        }
        (void)tree.Text(i);
        (void)tree.AttributeValue(i, u"class");
    }
    return 0;
}
