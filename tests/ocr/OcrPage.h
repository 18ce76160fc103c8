#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QStringList>
#include <QTransform>

// Generated A4 pages at 300 dpi for reading tests and the reading benchmark: Arabic lines in
// Noto Naskh Arabic set right to left, English lines in DejaVu Sans, black on white; the
// noisy variant is turned by 2 degrees and sprinkled with dark and light specks.
namespace OcrPage {

inline QStringList arabicLines()
{
    return {
        QStringLiteral("بناء المدرسة الجديدة في المدينة"),
        QStringLiteral("تقرير اللجنة المالية عن العام الماضي"),
        QStringLiteral("الكتاب الموجه إلى مدير الأرشيف"),
        QStringLiteral("محضر اجتماع المجلس رقم 45 لسنة 2024"),
        QStringLiteral("طلب تجديد رخصة البناء للمشروع"),
        QStringLiteral("قرار تعيين الموظفين الجدد في الإدارة"),
    };
}

inline QStringList englishLines()
{
    return {
        QStringLiteral("Archive reference 2024/117 for the city council"),
        QStringLiteral("Invoice number 5531 paid in full"),
    };
}

// The lines of a page in the order they stand, top to bottom.
inline QStringList lines(int variant = 0)
{
    QStringList arabic = arabicLines();
    QStringList english = englishLines();
    // Rotate the lines so that different pages differ.
    for (int i = 0; i < variant; ++i) {
        arabic.append(arabic.takeFirst());
        english.append(english.takeFirst());
    }
    return arabic.mid(0, 3) + english.mid(0, 1) + arabic.mid(3) + english.mid(1);
}

inline QImage render(const QStringList &pageLines, bool noisy)
{
    QImage page(2480, 3508, QImage::Format_Grayscale8);
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(Qt::black);
        QFont arabic(QStringLiteral("Noto Naskh Arabic"));
        arabic.setPixelSize(62); // 15 pt at 300 dpi
        QFont latin(QStringLiteral("DejaVu Sans"));
        latin.setPixelSize(50); // 12 pt
        int y = 300;
        for (const QString &line : pageLines) {
            const bool rtl = line.isRightToLeft();
            painter.setFont(rtl ? arabic : latin);
            painter.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
            const QRect box(250, y, 2480 - 500, 130);
            painter.drawText(box, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, line);
            y += 170;
        }
    }
    if (!noisy)
        return page;

    QImage turned = page.transformed(QTransform().rotate(2.0), Qt::SmoothTransformation);
    QImage out(turned.size(), QImage::Format_Grayscale8);
    out.setDotsPerMeterX(11811);
    out.setDotsPerMeterY(11811);
    out.fill(Qt::white);
    {
        QPainter painter(&out);
        painter.drawImage(0, 0, turned.convertToFormat(QImage::Format_Grayscale8));
    }
    // The corners the turn leaves empty are drawn on white, like paper.
    QRandomGenerator random(20240117);
    for (int y = 0; y < out.height(); ++y) {
        uchar *row = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            const quint32 r = random.bounded(1000u);
            if (r < 4)
                row[x] = 0;
            else if (r < 8)
                row[x] = 255;
            else if (r < 60)
                row[x] = uchar(qBound(0, int(row[x]) + int(random.bounded(61u)) - 30, 255));
        }
    }
    return out;
}

// A page turned by degrees (clockwise on screen), cut back to its size, white where the
// sheet was not: a page fed askew into a scanner.
inline QImage turned(const QImage &page, double degrees)
{
    const QImage rotated = page.convertToFormat(QImage::Format_RGB32).transformed(QTransform().rotate(degrees), Qt::SmoothTransformation);
    QImage out(page.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    {
        QPainter painter(&out);
        painter.drawImage((page.width() - rotated.width()) / 2, (page.height() - rotated.height()) / 2, rotated);
    }
    QImage grey = out.convertToFormat(QImage::Format_Grayscale8);
    grey.setDotsPerMeterX(page.dotsPerMeterX());
    grey.setDotsPerMeterY(page.dotsPerMeterY());
    return grey;
}

// A long clean picture: pages stacked top to bottom, each with two pages' lines, for readings
// that take long enough to be stopped in the middle (about 35 million pixels for 4 pages).
inline QImage tall(int pages)
{
    QImage out(2480, 3508 * pages, QImage::Format_Grayscale8);
    out.setDotsPerMeterX(11811);
    out.setDotsPerMeterY(11811);
    out.fill(Qt::white);
    QPainter painter(&out);
    for (int i = 0; i < pages; ++i)
        painter.drawImage(0, 3508 * i, render(lines(2 * i) + lines(2 * i + 1), false));
    return out;
}

} // namespace OcrPage
