#pragma once

#include <QDate>
#include <QString>

// One print job as the workflow window shows it: the FLOW fields that have a column in the job
// grid, plus the row key. Dates are days (the workflow stores them at midnight); an invalid
// date is a date that is not set.
struct FlowJob
{
    qint64 sn = 0; // row key; jobs have sn > 1
    int n2 = 0;    // job number
    QString s12;   // incoming reference
    QString s9;    // commercial
    QString s1;    // title of the printed matter
    QString s2;    // whom it belongs to (the customer)
    int n3 = 0;    // quantity
    QString s8;    // unit
    QDate d6;      // delivery date
    QString s3;    // agency
    QString s10;   // printing machine
    QString s4;    // agency notes
    QDate d7;      // printing stage date
    bool b1 = false; // printing stage entered
    int n4 = 0;    // transfer number
    QString s5;    // printing notes
    QDate d8;      // binding stage date
    bool b2 = false; // binding stage entered
    int n5 = 0;    // receipt record number
    QString s6;    // binding notes
    QDate d9;      // warehouse stage date
    bool b3 = false; // warehouse stage entered: the job is complete
    QString s7;    // warehouse notes
    int n6 = 0;    // estimated duration
};
