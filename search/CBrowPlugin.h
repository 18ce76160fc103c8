#pragma once

#include <QObject>

#include "BrowserPlugin.h"

// The browser library's entry point: makes CBrow windows for the program that loaded it.
class CBrowPlugin final : public QObject, public BrowserPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID BrowserPlugin_iid)
    Q_INTERFACES(BrowserPlugin)

public:
    QString prepareEngine() override;
    QWidget *createWindow(const QString &address, CardSink addToCard) override;
    void savePageIntoCard(QWidget *window) override;
};
