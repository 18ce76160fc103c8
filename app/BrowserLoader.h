#pragma once

#include <QString>

class BrowserPlugin;
class QPluginLoader;

// Loads the browser library (FileName, beside the program) on first use and keeps it loaded
// for the rest of the run. Start-up never loads it: the web engine and the libraries it
// needs would double the time to the main window.
class BrowserLoader final
{
public:
    static constexpr const char *FileName = "marqelo-browser.so";

    // folder: where the library is looked for (the program's own folder).
    explicit BrowserLoader(QString folder);
    ~BrowserLoader();
    BrowserLoader(const BrowserLoader &) = delete;
    BrowserLoader &operator=(const BrowserLoader &) = delete;

    // The library's entry point, loaded now if it was not; null with the reason for the user
    // in *error when it cannot be loaded.
    BrowserPlugin *plugin(QString *error);
    bool isLoaded() const { return m_plugin != nullptr; }
    QString path() const;

private:
    QString m_folder;
    QPluginLoader *m_loader = nullptr;
    BrowserPlugin *m_plugin = nullptr;
};
