/*
 * Builds the list of areas that can be captured and tells which one is marked. The constructor
 * fills m_entries first and then adds one list row for each entry in the same order, so a row
 * number is also an index into m_entries, which chosen() relies on. The windows are enumerated
 * once, during construction, so their titles and rectangles are those of that moment.
 */
#include "CCaptureDlg.h"

#include "X11Windows.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

CCaptureDlg::CCaptureDlg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialog138"));
    setWindowTitle(QStringLiteral("التقاط"));
    auto *layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("list1001"));
    auto *label = new QLabel(QStringLiteral("النافذة المراد التقاطها:"), this);
    label->setBuddy(m_list);
    m_list->setAccessibleName(QStringLiteral("النوافذ"));
    m_list->setMinimumWidth(m_list->fontMetrics().averageCharWidth() * 50); // room for long titles
    layout->addWidget(label);
    layout->addWidget(m_list);
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen the desktop keeps its place with a null rectangle, so row 0 exists
    // in either case.
    m_entries.append({QStringLiteral("سطح المكتب"), screen ? screen->geometry() : QRect(), 0});
    // Only an X session lets a program see the other programs' windows; elsewhere (offscreen,
    // Wayland) the list holds the desktop alone.
    for (const TopLevelWindow &window : WindowList::capturable(X11Windows::enumerate()))
        m_entries.append({window.title, window.area, window.id});
    for (const Entry &entry : std::as_const(m_entries))
        m_list->addItem(entry.title);
    m_list->setCurrentRow(0);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("موافق"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("إلغاء"));
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("التقاط"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("إلغاء"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

CCaptureDlg::Entry CCaptureDlg::chosen() const
{
    // currentRow() is -1 when no row is current; max() turns that into 0, the desktop.
    return m_entries.value(std::max(0, m_list->currentRow()));
}
