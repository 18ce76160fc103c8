#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include "Database.h"

// Base of the record sets (one per table). A record set is opened on a full SQL text whose
// values are bound parameters, walks its rows with move first/next/last/previous, and changes
// the current row with edit()+update(), adds with addNew()+update() and deletes with remove().
// Like the dynasets it stands in for, a row added through the record set is walked after the
// rows the query selected. Every failing operation returns false and leaves a message in
// lastError(); nothing is thrown.
class RecordSet
{
public:
    virtual ~RecordSet();

    // sql empty -> the default query "SELECT * FROM [table]".
    bool open(const QString &sql = QString(), const QVariantList &params = {});
    void close();
    bool isOpen() const;

    bool isEOF() const;
    bool isBOF() const;
    void moveFirst();
    void moveNext();
    void movePrevious();
    void moveLast();
    int recordCount() const; // exact; 0 for an empty result

    bool addNew();   // every field member starts empty
    bool edit();     // the members hold the current row's values
    bool update();   // writes the pending add or edit
    void cancelUpdate();
    bool remove();   // deletes the current row

    QString lastError() const;
    const QString &dataDir() const;
};
