#pragma once

#include "ClassificationStore.h"

#include <QList>
#include <QSet>
#include <QString>

// A class with its place in the hierarchy, for the lists that show the levels.
struct ClassTreeRow
{
    ClassRow row;
    int level = 0; // 0 directly under "الارشيف"
    QString path;  // the names from "الارشيف" down to the class, separated by " / "
};

// The classes of table Class arranged as the tree their parent codes make, without widgets.
// The children of a class are the classes whose parent code (n14) is its numeric code; they
// follow it in sn order, each with its own children right after it. When several classes
// share a numeric code, the first in sn order holds the children (as the parent-name lookup
// takes it). A class whose parent is 0 or names no class stands at the top; so does a class
// caught in a loop of parents (possible through Modify), at the place of the first of the loop
// in sn order, so that every class is listed exactly once.
namespace ClassTree {

// rows in sn order (as ClassificationStore::loadAll() gives them).
QList<ClassTreeRow> arrange(const QList<ClassRow> &rows);

// The class with record number sn and all the classes below it: none of them can become its
// parent.
QSet<int> withDescendants(const QList<ClassRow> &rows, int sn);

} // namespace ClassTree
