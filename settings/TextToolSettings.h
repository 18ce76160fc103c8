#pragma once

#include <QString>
#include <QtGlobal>

// The image viewer's text-tool settings, kept between runs.
struct TextToolSettings
{
    QString faceName = QStringLiteral("Arial");
    int charSet = 238;
    int weight = 0;
    int italic = 0;
    int underline = 0;
    quint32 textColour = 0xA0FFFF;       // 0x00BBGGRR: pale yellow
    quint32 backgroundColour = 0x6020;   // 0x00BBGGRR: dark green
    int opaque = 1;
    double opacity = 0.0;                // fraction 0..1
    int cornerRadius = 25;
};
