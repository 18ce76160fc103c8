#pragma once

#include "TextToolSettings.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The text tool's dialog: the text to draw and the application-wide text settings (font,
// colours, background box, opacity, corner radius), which it edits in place on OK.
class CTextToolDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CTextToolDlg)

public:
    CTextToolDlg(TextToolSettings &settings, QString &text, int &pointSize, QWidget *parent = nullptr);

    void accept() override;

private:
    void pickColour(QPushButton *button, quint32 &colour);
    static void showColour(QPushButton *button, quint32 colour);

    TextToolSettings &m_settings;
    QString &m_text;
    int &m_pointSize;
    quint32 m_textColour;
    quint32 m_backgroundColour;
    QLineEdit *m_textEdit;
    QFontComboBox *m_font;
    QSpinBox *m_size;
    QCheckBox *m_bold;
    QCheckBox *m_italic;
    QCheckBox *m_underline;
    QPushButton *m_textColourButton;
    QPushButton *m_backgroundButton;
    QCheckBox *m_opaque;
    QDoubleSpinBox *m_opacity;
    QSpinBox *m_radius;
};

// Draws text onto a picture with the text settings: at top-left pos, in a box of the
// background colour with rounded corners when opaque (its opacity 0 = solid … 1 = clear).
class QImage;
class QPoint;
namespace TextDrawing {
void draw(QImage &picture, const QPoint &pos, const QString &text, const TextToolSettings &settings, int pointSize);
}
