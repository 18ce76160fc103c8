#pragma once

#include <QString>
#include <QtPlugin>

#include <functional>

#include "CardTypes.h"

class QWidget;

// What the browser library offers the program. It is the only library that links the web
// engine, which is heavy to load, so the program loads it (BrowserLoader) when the first
// browser window is asked for instead of at every start.
class BrowserPlugin
{
public:
    // Hands a row to the card dialog's attachment grid: empty when the card took it, otherwise
    // why not, for the user (as CBrow::CardSink).
    using CardSink = std::function<QString(const AttachmentRow &row)>;

    virtual ~BrowserPlugin() = default;

    // Empty when browser windows may be made; otherwise why not, for the user (CBrow).
    virtual QString prepareEngine() = 0;
    // A browser window on address (a file path or a web address), navigating at once. Its
    // property "address" holds the address.
    virtual QWidget *createWindow(const QString &address, CardSink addToCard) = 0;
    // Command 32935 on a window made by createWindow(); other widgets are left alone.
    virtual void savePageIntoCard(QWidget *window) = 0;
};

#define BrowserPlugin_iid "org.marqelo.BrowserPlugin/2"
Q_DECLARE_INTERFACE(BrowserPlugin, BrowserPlugin_iid)
