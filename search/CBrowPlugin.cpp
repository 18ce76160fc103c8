#include "CBrowPlugin.h"

#include "CBrow.h"

QString CBrowPlugin::prepareEngine()
{
    return CBrow::prepareEngine();
}

QWidget *CBrowPlugin::createWindow(const QString &address, CardSink addToCard)
{
    auto *window = new CBrow(address, std::move(addToCard));
    // The program has its own copy of no class of this library: it reads the window by name.
    window->setProperty("address", address);
    return window;
}

void CBrowPlugin::savePageIntoCard(QWidget *window)
{
    if (auto *browser = qobject_cast<CBrow *>(window))
        browser->savePageIntoCard();
}
