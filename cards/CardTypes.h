#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

// The card-level fields that every FILESERVER row of a card repeats.
struct CardFields
{
    int number = 0;       // `n1`
    QDate date;           // `d1`
    QString name;         // `s2`
    QString notes;        // `s3`
    QString editor;       // `s4`
    QStringList classCodes; // the class list, at most six codes; marks = "@3@12@"
};

// One row of the attachment grid (grid 94), as the archiving logic and the grid share it.
struct AttachmentRow
{
    QString description;  // column 2, `m3`
    QString keywords;     // column 3, `s6`
    qint64 size = 0;      // column 4, `n6`
    QString storedFolder; // column 5: file-server folder + "/" + volume folder (archived rows)
    QString sourceFolder; // column 6: folder the file was picked from, ending with "/"
    QString name;         // column 7, `s5`: file or folder name
    int itemNumber = 0;   // column 8, `n2`
    int rowKey = 0;       // column 10, `sn` of an archived row
    QString classMarks;   // column 1 text of an archived row
    bool archived = false;  // column 1 carries image 0
    bool withIcon = false;  // column 0 carries an image: a folder, or an item handed over with an icon
    bool folderRow = false; // added by the folder command (grey row-number cell)
    // Handed over from a basket or a received or listed folder, whose names come from outside:
    // the path was resolved inside that folder to a regular file reached without links, and
    // it must still be so when the card is stored (a link put in its place meanwhile would
    // hand the archive a file from elsewhere).
    bool fromOutside = false;

    // The file or folder the row stands for: the picked path before archiving, the stored
    // name (folder + "/" + card + "&" + item + "&" + name) after.
    QString path(int cardNumber) const
    {
        if (!archived)
            return sourceFolder + name;
        return storedFolder + QLatin1Char('/') + QString::number(cardNumber) + QLatin1Char('&')
               + QString::number(itemNumber) + QLatin1Char('&') + name;
    }
};

// One row of the texts grid (grid 95).
struct TextRow
{
    int itemNumber = 0; // column 0, `n2`
    QString title;      // column 1, `s6`
    QString text;       // column 2, `m1`
    bool stored = false; // column 1 carries image 0
    int rowKey = 0;      // `sn` of a stored row (kept with the title cell, not shown)
};

// A card as its user had it when he started editing (and the rows this dialog stored since):
// Save writes only the values that differ from these, so that what another workstation
// changed meanwhile in a field or row this user did not touch stays.
struct CardBaseline
{
    CardFields fields;
    QHash<int, AttachmentRow> items; // archived attachment rows by row key (`sn`)
    QHash<int, TextRow> texts;       // stored text rows by row key (`sn`)
};
