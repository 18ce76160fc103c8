/*
 * Gives wizard pages a white background and builds their bold, word-wrapped titles; the two
 * helpers share no state.
 */
#include "SetupPageStyle.h"

#include <QLabel>
#include <QWizardPage>

namespace SetupPageStyle {

void paintWhite(QWizardPage *page)
{
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Qt::white);
    page->setPalette(palette);
    page->setAutoFillBackground(true);
}

QLabel *titleLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    // The label's own family stays behind the named one as the fallback.
    font.setFamilies({QStringLiteral("MS Sans Serif"), font.family()});
    font.setPixelSize(16);
    font.setBold(true);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

} // namespace SetupPageStyle
