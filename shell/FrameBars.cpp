#include "FrameBars.h"

#include "CommandIds.h"
#include "FrameActions.h"
#include "ScannerCommands.h"
#include "ViewerCommands.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

namespace {

// Buttons of the archive toolbar in their fixed order; 0 is a separator.
constexpr int kArchiveToolbar[] = {CommandId::Settings, 0, CommandId::OpenWebPage, CommandId::SavePageToCard,
                                   CommandId::FindInComputer, CommandId::Classification, CommandId::Card,
                                   CommandId::Search, CommandId::Users, CommandId::TextEditor,
                                   CommandId::ReceivedFiles, CommandId::Workflow};

} // namespace

FrameBars::FrameBars(QMainWindow *frame, FrameActions &actions)
    : QObject(frame)
    , m_frame(frame)
    , m_actions(actions)
{
}

void FrameBars::createMenus(ViewerCommands *viewer)
{
    QMenuBar *bar = m_frame->menuBar();
    QMenu *file = bar->addMenu(QStringLiteral("&ملف"));
    file->setObjectName(QStringLiteral("menuFile"));
    file->addAction(m_actions.action(CommandId::PrintPreview));
    file->addAction(m_actions.action(CommandId::ArchiveAudit));
    file->addSeparator();
    QAction *exit = m_actions.action(CommandId::Exit);
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    file->addAction(exit);
    connect(file, &QMenu::aboutToShow, &m_actions, &FrameActions::refresh);
    QMenu *view = bar->addMenu(QStringLiteral("&عرض"));
    view->setObjectName(QStringLiteral("menuView"));
    QMenu *style = view->addMenu(QStringLiteral("نمط القوائم"));
    style->setObjectName(QStringLiteral("menuStyle"));
    style->addAction(m_actions.action(CommandId::MenuStyleDefault));
    style->addAction(m_actions.action(CommandId::MenuStyleXP));
    view->addAction(m_actions.action(CommandId::FullScreen));
    view->addAction(m_actions.action(CommandId::WorkspaceBar));
    connect(view, &QMenu::aboutToShow, &m_actions, &FrameActions::refresh);
    connect(style, &QMenu::aboutToShow, &m_actions, &FrameActions::refresh);
    viewer->addMenus(bar, file, view);
}

void FrameBars::createToolbars()
{
    m_mainToolbar = new QToolBar(QStringLiteral("الشريط الرئيسي"), m_frame);
    m_mainToolbar->setObjectName(QStringLiteral("toolbar%1").arg(ToolbarId::Main));
    if (QAction *action = m_actions.action(CommandId::WorkspaceBar))
        addButton(m_mainToolbar, action);
    // The image viewer's buttons.
    for (const int id : ViewerCommands::toolbarCommands()) {
        if (QAction *action = m_actions.action(id))
            addButton(m_mainToolbar, action);
    }
    m_frame->addToolBar(Qt::TopToolBarArea, m_mainToolbar);

    m_archiveToolbar = new QToolBar(QStringLiteral("شريط الارشيف"), m_frame);
    m_archiveToolbar->setObjectName(QStringLiteral("toolbar%1").arg(ToolbarId::Archive));
    m_archiveToolbar->setAllowedAreas(Qt::RightToolBarArea);
    m_archiveToolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bool separatorPending = false;
    for (const int id : kArchiveToolbar) {
        if (id == 0) {
            separatorPending = !m_archiveToolbar->actions().isEmpty();
            continue;
        }
        QAction *action = m_actions.action(id);
        if (!action)
            continue;
        if (separatorPending)
            m_archiveToolbar->addSeparator();
        separatorPending = false;
        addButton(m_archiveToolbar, action);
    }
    m_frame->addToolBar(Qt::RightToolBarArea, m_archiveToolbar);
}

void FrameBars::addButton(QToolBar *toolbar, QAction *action, QAction *before)
{
    toolbar->insertAction(before, action);
    if (QWidget *button = toolbar->widgetForAction(action))
        button->setAccessibleName(action->toolTip());
}

void FrameBars::createStatusBar()
{
    // Four text panes after the message pane; their widths come from runs of spaces.
    QStatusBar *bar = m_frame->statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    for (const int spaces : {1, 28, 8, 28}) {
        auto *pane = new QLabel(QString(spaces, QLatin1Char(' ')), bar);
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QString(spaces, QLatin1Char('x'))) / 2);
        pane->setObjectName(QStringLiteral("statusPane%1").arg(m_panes.size() + 1));
        bar->addPermanentWidget(pane);
        m_panes.append(pane);
    }
    m_ocrStatus = new QLabel(bar);
    m_ocrStatus->setObjectName(QStringLiteral("ocrStatus"));
    m_ocrStatus->setAccessibleName(QStringLiteral("قراءة الصور"));
    m_ocrStatus->hide();
    bar->addWidget(m_ocrStatus);
}

void FrameBars::addScannerCommands()
{
    QAction *acquire = m_actions.action(ScannerCommands::Acquire);
    if (auto *file = m_frame->menuBar()->findChild<QMenu *>(QStringLiteral("menuFile"))) {
        QAction *exit = m_actions.action(CommandId::Exit);
        file->insertAction(exit, m_actions.action(ScannerCommands::SelectSource));
        file->insertAction(exit, acquire);
        file->insertSeparator(exit);
    }
    // Acquire goes before the next of the toolbar's commands after it that is there.
    const QList<int> order = ViewerCommands::toolbarCommands();
    QAction *before = nullptr;
    for (qsizetype i = order.indexOf(ScannerCommands::Acquire) + 1; i > 0 && i < order.size() && !before; ++i) {
        QAction *next = m_actions.action(order.at(i));
        if (m_mainToolbar->actions().contains(next))
            before = next;
    }
    acquire->setIcon(ScannerCommands::acquireIcon());
    addButton(m_mainToolbar, acquire, before);
}

void FrameBars::setBarsVisible(bool visible)
{
    m_mainToolbar->setVisible(visible);
    m_archiveToolbar->setVisible(visible);
    m_frame->statusBar()->setVisible(visible);
}

void FrameBars::setPaneText(int pane, const QString &text)
{
    if (QLabel *label = m_panes.value(pane - 1))
        label->setText(text);
}

QString FrameBars::paneText(int pane) const
{
    const QLabel *label = m_panes.value(pane - 1);
    return label ? label->text() : QString();
}

void FrameBars::setOcrStatus(const QString &text)
{
    if (!m_ocrStatus)
        return;
    m_ocrStatus->setText(text);
    m_ocrStatus->setVisible(!text.isEmpty());
}
