#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "CardTypes.h"
#include "PageSaver.h"

class QWebEnginePage;
class QWebEngineView;

// The browser window (a document window of the main frame): shows a web page, a local HTML
// file or a web archive, and saves the shown page into the card being composed as a new
// attached file. A window opened on a local page runs no scripts, sends nothing to the
// network and reads nothing outside its folder (GuardedPage); only an address the user opens
// is fetched from the network. The only library that links the web engine is this one's;
// the main frame reaches it through the application object.
class CBrow : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CBrow)

public:
    // Hands a row to the card dialog's attachment grid; empty when the card took it, else why
    // it refused it (it is storing a card, or a stored card is only on show).
    using CardSink = std::function<QString(const AttachmentRow &row)>;

    // Navigates to address (a file path or a web address) at once and keeps it.
    CBrow(const QString &address, CardSink addToCard, QWidget *parent = nullptr);
    ~CBrow() override;

    // Empty when browser windows may be made; otherwise why not, for the user. The engine
    // ends the whole program when it starts as root with its sandbox on, and the sandbox is
    // never turned off here: as root a window is made only when whoever started the program
    // turned it off himself (a warning is then written once to the error output). Called
    // before each window is made.
    static QString prepareEngine();

    const QString &address() const { return m_address; }
    QWebEngineView *view() const { return m_view; }
    QWebEnginePage *page() const { return m_page; }
    PageSaver *pageSaver() const { return m_saver; }

    // Command 32935: asks for a file name, saves the shown page as chosen name + ".htm" (the
    // page's pictures and styles in a "_files" folder beside it; a web archive as a copy
    // named chosen name + ".mht") and appends the page to the card's attachment grid with
    // image 3 once it is written. Saves asked for in a row are made one after the other. A
    // page that did not load, or has not finished loading, is not saved, and the user is told.
    void savePageIntoCard();
    // The same without the dialog: chosen is the name the user chose.
    void savePageAs(const QString &chosen);

Q_SIGNALS:
    // A save has ended: path written (ok) and handed to the card (added), or not.
    void pageSaved(const QString &path, bool ok, bool added);

protected:
    // The save dialog; the chosen name, or empty when the user cancelled. Tests override it.
    virtual QString chooseSaveName();
    // Shows a message without waiting for it to be closed: a save may end while the card
    // dialog holds the card-counter lock, which a waiting box would keep. Tests override it.
    virtual void showMessage(const QString &text);

private:
    void pageWritten(const QString &path, PageSaver::Outcome outcome);

    QString m_address;
    CardSink m_addToCard;
    QWebEngineView *m_view = nullptr;
    QWebEnginePage *m_page = nullptr;
    PageSaver *m_saver = nullptr;
};
