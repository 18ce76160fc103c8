#pragma once

#include <QString>

class QLabel;
class QWidget;
class QWizardPage;

// Look shared by the pages of the setup wizard: white background, bold 16-pixel titles.
namespace SetupPageStyle {

void paintWhite(QWizardPage *page);
QLabel *titleLabel(const QString &text, QWidget *parent);

} // namespace SetupPageStyle
