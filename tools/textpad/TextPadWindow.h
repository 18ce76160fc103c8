#pragma once

#include <QMainWindow>
#include <QString>

class QPlainTextEdit;

// The small right-to-left editor of the outside text hand-off: opens one file in code page
// 1256 (COM/Text.txt, written by the texts grid's "تحرير"), edits it and saves it back in the
// same code page. A character the code page lacks is never dropped silently: saving asks
// first. Closing with unsaved changes asks whether to save.
class TextPadWindow : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextPadWindow)

public:
    explicit TextPadWindow(const QString &filePath, QWidget *parent = nullptr);

    QString filePath() const { return m_filePath; }
    QPlainTextEdit *editor() const { return m_editor; }

    // Writes the text to the file; false when the user declined or the write failed (the
    // message was shown).
    bool save();

    // Shows the window whole on the screen the user works on (where the pointer is), in its
    // middle and no larger than its free area, instead of wherever the window manager would
    // put a window that names no place.
    void showOnScreen();

protected:
    enum class CloseChoice { Save, Discard, Cancel };

    // Dialogs, overridden by tests.
    virtual CloseChoice askSaveChanges();
    virtual bool confirmLostCharacters();
    virtual void showMessage(const QString &text);

    void closeEvent(QCloseEvent *event) override;

private:
    void load();

    QString m_filePath;
    QPlainTextEdit *m_editor = nullptr;
};
