/*
 * Lets the user edit the text settings, and draws text with such settings onto an image. The
 * dialog keeps references to the caller's settings, text and point size, so these must outlive it.
 * Its widgets and two colour members are working copies which accept() writes back together, so
 * Cancel leaves the caller's values alone. TextDrawing::draw doesn't need the dialog: it takes the
 * same settings as arguments and shares only the colour conversion and the rule for bold.
 */
#include "CTextToolDlg.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpinBox>

namespace {
// Stored colours are 0x00BBGGRR.
QColor fromStored(quint32 c)
{
    // The low byte is red: 0x000080FF gives red 255, green 128, blue 0. The top byte is ignored.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
quint32 toStored(const QColor &c)
{
    // The reverse of fromStored: red 255, green 128, blue 0 gives 0x000080FF. Alpha is dropped,
    // leaving the top byte 0.
    return quint32(c.red()) | quint32(c.green()) << 8 | quint32(c.blue()) << 16;
}

QFont fontOf(const TextToolSettings &settings, int pointSize)
{
    QFont font(settings.faceName);
    font.setPointSize(pointSize);
    // The same limit of 600 sets the check box in the dialog, so the box and the drawn text agree
    // on what counts as bold.
    font.setBold(settings.weight >= 600);
    font.setItalic(settings.italic != 0);
    font.setUnderline(settings.underline != 0);
    return font;
}

// Ties a label to its field, which must already exist. The accessible name is the label's text
// without "&", which marks a shortcut key and shouldn't be read out.
QLabel *labelFor(const QString &text, QWidget *field, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(field);
    field->setAccessibleName(QString(text).remove(QLatin1Char('&')));
    return label;
}
} // namespace

CTextToolDlg::CTextToolDlg(TextToolSettings &settings, QString &text, int &pointSize, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_text(text)
    , m_pointSize(pointSize)
    , m_textColour(settings.textColour)
    , m_backgroundColour(settings.backgroundColour)
{
    setWindowTitle(QStringLiteral("أداة النص"));
    auto *form = new QFormLayout(this);
    m_textEdit = new QLineEdit(text, this);
    form->addRow(labelFor(QStringLiteral("النص"), m_textEdit, this), m_textEdit);
    m_font = new QFontComboBox(this);
    m_font->setCurrentFont(QFont(settings.faceName));
    form->addRow(labelFor(QStringLiteral("الخط"), m_font, this), m_font);
    m_size = new QSpinBox(this);
    // A stored size outside the range is cut to it: 2 shows as 4, and OK then writes 4 back.
    m_size->setRange(4, 400);
    m_size->setValue(pointSize);
    form->addRow(labelFor(QStringLiteral("الحجم"), m_size, this), m_size);
    m_bold = new QCheckBox(this);
    m_bold->setChecked(settings.weight >= 600);
    form->addRow(labelFor(QStringLiteral("عريض"), m_bold, this), m_bold);
    m_italic = new QCheckBox(this);
    m_italic->setChecked(settings.italic != 0);
    form->addRow(labelFor(QStringLiteral("مائل"), m_italic, this), m_italic);
    m_underline = new QCheckBox(this);
    m_underline->setChecked(settings.underline != 0);
    form->addRow(labelFor(QStringLiteral("تحته خط"), m_underline, this), m_underline);
    m_textColourButton = new QPushButton(this);
    showColour(m_textColourButton, m_textColour);
    // The member itself is passed by reference, so a pick changes the working copy and not yet the
    // caller's settings.
    connect(m_textColourButton, &QPushButton::clicked, this, [this] { pickColour(m_textColourButton, m_textColour); });
    form->addRow(labelFor(QStringLiteral("لون النص"), m_textColourButton, this), m_textColourButton);
    m_backgroundButton = new QPushButton(this);
    showColour(m_backgroundButton, m_backgroundColour);
    connect(m_backgroundButton, &QPushButton::clicked, this, [this] { pickColour(m_backgroundButton, m_backgroundColour); });
    form->addRow(labelFor(QStringLiteral("لون الخلفية"), m_backgroundButton, this), m_backgroundButton);
    m_opaque = new QCheckBox(this);
    m_opaque->setChecked(settings.opaque != 0);
    form->addRow(labelFor(QStringLiteral("خلفية"), m_opaque, this), m_opaque);
    m_opacity = new QDoubleSpinBox(this);
    // The box keeps its default of two decimals, so 0.333 is shown, and written back on OK, as
    // 0.33.
    m_opacity->setRange(0, 1);
    m_opacity->setSingleStep(0.1);
    m_opacity->setValue(settings.opacity);
    form->addRow(labelFor(QStringLiteral("شفافية الخلفية"), m_opacity, this), m_opacity);
    m_radius = new QSpinBox(this);
    m_radius->setRange(0, 200);
    m_radius->setValue(settings.cornerRadius);
    form->addRow(labelFor(QStringLiteral("استدارة الأركان"), m_radius, this), m_radius);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("موافق"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("إلغاء"));
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("موافق"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("إلغاء"));
    // accept() is virtual, so this connection reaches the override below, which stores the values.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

// The button shows its colour as background and the name as text, black on light colours and white
// on dark ones: #c0c0c0 has lightness 192 and gets black, #000080 has 64 and gets white.
void CTextToolDlg::showColour(QPushButton *button, quint32 colour)
{
    const QColor c = fromStored(colour);
    button->setText(c.name());
    button->setStyleSheet(QStringLiteral("background-color: %1; color: %2").arg(c.name(), c.lightness() > 128 ? QStringLiteral("black") : QStringLiteral("white")));
}

void CTextToolDlg::pickColour(QPushButton *button, quint32 &colour)
{
    const QColor chosen = QColorDialog::getColor(fromStored(colour), this);
    // A cancelled colour dialog returns an invalid colour; the old one then stays.
    if (!chosen.isValid())
        return;
    colour = toStored(chosen);
    showColour(button, colour);
}

void CTextToolDlg::accept()
{
    m_text = m_textEdit->text();
    m_pointSize = m_size->value();
    m_settings.faceName = m_font->currentFont().family();
    // Only two weights are written back: a stored 900 becomes 700 on OK even if the box wasn't
    // touched.
    m_settings.weight = m_bold->isChecked() ? 700 : 400;
    m_settings.italic = m_italic->isChecked() ? 1 : 0;
    m_settings.underline = m_underline->isChecked() ? 1 : 0;
    m_settings.textColour = m_textColour;
    m_settings.backgroundColour = m_backgroundColour;
    m_settings.opaque = m_opaque->isChecked() ? 1 : 0;
    m_settings.opacity = m_opacity->value();
    m_settings.cornerRadius = m_radius->value();
    // Comes last because it closes the dialog and signals acceptance; the caller's variables must
    // hold the new values by then.
    QDialog::accept();
}

namespace TextDrawing {

// Paints straight into the given picture, which must be in a format QPainter can draw on; a null
// or indexed image is not.
void draw(QImage &picture, const QPoint &pos, const QString &text, const TextToolSettings &settings, int pointSize)
{
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(fontOf(settings, pointSize));
    // Arabic text is laid out right to left; the box starts at the clicked point.
    const QRect box = painter.fontMetrics().boundingRect(QRect(pos, QSize(10000, 10000)), Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignTop, text)
                          .adjusted(-4, -2, 4, 2);
    if (settings.opaque) {
        QColor background = fromStored(settings.backgroundColour);
        // The setting counts the other way round from alpha: 0.25 gives alpha 0.75. Clamping keeps
        // values that didn't come from the dialog within the range alpha allows.
        background.setAlphaF(float(1.0 - std::clamp(settings.opacity, 0.0, 1.0)));
        painter.setPen(Qt::NoPen);
        painter.setBrush(background);
        // The radius is at most half the shorter side: a box of 100 by 30 with a radius of 40 gets
        // 15, which makes its ends half circles.
        const double r = std::min<double>(settings.cornerRadius, std::min(box.width(), box.height()) / 2.0);
        painter.drawRoundedRect(box, r, r);
    }
    // The background step switched the pen off, and text is drawn with the pen, so it has to be
    // set here, after the box.
    painter.setPen(fromStored(settings.textColour));
    // The box is the measured text plus equal margins on opposite sides, so centring keeps 4
    // pixels beside the text and 2 above and below.
    painter.drawText(box, Qt::AlignCenter, text);
}

} // namespace TextDrawing
