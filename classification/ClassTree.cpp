#include "ClassTree.h"

#include <QHash>

namespace {

// For each class (by index), the indexes of its children in sn order.
QList<QList<int>> childrenOf(const QList<ClassRow> &rows, QList<bool> *hasParent)
{
    QHash<int, int> holder; // numeric code -> index of the first class with it
    for (int i = int(rows.size()) - 1; i >= 0; --i)
        holder.insert(rows.at(i).codeValue, i); // the first in sn order is inserted last
    QList<QList<int>> children(rows.size());
    hasParent->fill(false, rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const int parent = rows.at(i).parentValue;
        if (parent == 0)
            continue;
        const auto found = holder.constFind(parent);
        if (found == holder.constEnd() || *found == i)
            continue;
        children[*found].append(i);
        (*hasParent)[i] = true;
    }
    return children;
}

} // namespace

QList<ClassTreeRow> ClassTree::arrange(const QList<ClassRow> &rows)
{
    QList<bool> hasParent;
    const QList<QList<int>> children = childrenOf(rows, &hasParent);
    QList<bool> listed(rows.size(), false);
    QList<ClassTreeRow> result;
    result.reserve(rows.size());

    // Depth first without recursion: a deep or looping tree cannot exhaust the stack.
    const auto walk = [&](int top) {
        struct Step
        {
            int index;
            int level;
            QString path;
        };
        QList<Step> stack{{top, 0, ClassificationStore::RootName}};
        while (!stack.isEmpty()) {
            const Step step = stack.takeLast();
            if (listed.at(step.index))
                continue;
            listed[step.index] = true;
            const ClassRow &row = rows.at(step.index);
            const QString path = step.path + QStringLiteral(" / ") + row.name;
            result.append({row, step.level, path});
            const QList<int> &below = children.at(step.index);
            for (auto it = below.crbegin(); it != below.crend(); ++it) {
                if (!listed.at(*it))
                    stack.append({*it, step.level + 1, path});
            }
        }
    };
    for (int i = 0; i < rows.size(); ++i) {
        if (!hasParent.at(i))
            walk(i);
    }
    // What is left hangs in a loop of parents.
    for (int i = 0; i < rows.size(); ++i) {
        if (!listed.at(i))
            walk(i);
    }
    return result;
}

QSet<int> ClassTree::withDescendants(const QList<ClassRow> &rows, int sn)
{
    QList<bool> hasParent;
    const QList<QList<int>> children = childrenOf(rows, &hasParent);
    QSet<int> found;
    QList<int> pending;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).sn == sn)
            pending.append(i);
    }
    QSet<int> seen;
    while (!pending.isEmpty()) {
        const int index = pending.takeLast();
        if (seen.contains(index))
            continue;
        seen.insert(index);
        found.insert(rows.at(index).sn);
        pending.append(children.at(index));
    }
    return found;
}
