#pragma once

#include <QObject>
#include <QString>
#include <functional>

// F1 in any window of the program, dialogs included, opens the manual at that window's
// section. Installed once on the application, it sees the key before any window does: the
// shortcut F1 is claimed before a window's own shortcut could take it (the main frame's help
// action has F1 too, for its menu), and the section is found from the widget with the focus.
class HelpKeyFilter final : public QObject
{
    Q_OBJECT

public:
    // open receives the anchor of the section (empty: the manual's beginning).
    using Opener = std::function<void(const QString &anchor)>;
    explicit HelpKeyFilter(Opener open, QObject *parent = nullptr);

    // The section for the window that has the focus now (the active window when no widget has).
    static QString currentAnchor();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Opener m_open;
};
