#pragma once

#include <QString>

// The scanner chosen last and how it scans: SANE device name, scan mode ("Color", "Gray",
// "Lineart"), resolution in dots per inch and paper source as the device names it ("Flatbed",
// "Automatic Document Feeder", ...). An empty device means none was chosen yet; an empty
// source, the device's document feeder when it has one.
struct ScannerChoice
{
    QString device;
    QString mode = QStringLiteral("Color");
    int resolution = 200;
    QString source;
};
