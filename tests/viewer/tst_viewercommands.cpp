/*
 * Drives an image viewer inside a real main window and checks what the user would notice: windows
 * and their titles, status panes, questions asked, files written and pixels changed. Before each
 * test, init() builds a fresh frame, MDI area, command table and viewer, and replaces the dialogs
 * with lambdas that record the question and return the next queued answer. A test then queues its
 * answers, invokes a command by its number or sends mouse events, waits for the document's
 * background operation, and compares the result. The temporary folder, the save path, the text
 * tool settings and the JPEG quality outlive a single test, so a test sets those it depends on and
 * picks file names with earlier tests in mind.
 */
#include "CCaptureDlg.h"
#include "CDemoView.h"
#include "CHistogramBar.h"
#include "Histogram.h"
#include "COperationDlg.h"
#include "CTextToolDlg.h"
#include "CommandTable.h"
#include "ImageCommands.h"
#include "ImageFile.h"
#include "ImageFixture.h"
#include "ImageOperations.h"
#include "MemoryBudget.h"
#include "ViewerCommands.h"
#include "ViewerPickers.h"
#include "../WidgetFit.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QTabBar>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <list>

using namespace ImageCommandId;

// The choice travels through QVariant in the data tables, where addColumn() and QFETCH need its
// type to be known to the meta-type system.
Q_DECLARE_METATYPE(UnsavedPictures::Choice)

// The image viewer inside a frame: windows it opens, the commands' enabling rules, saving,
// the hand-over to the card, the clipboard and the mouse tools.
class TestViewerCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Created by init() and deleted by cleanup(). The MDI area is its child, so the picture
    // windows go with it.
    QMainWindow *m_frame = nullptr;
    QMdiArea *m_mdi = nullptr;
    // The viewer keeps a pointer to this member. init() therefore assigns a new table before it
    // creates the viewer, which then registers into a clean one.
    CommandTable m_commands;
    ViewerCommands *m_viewer = nullptr;
    // Last text shown in each pane, by pane number. A later text for the same pane replaces the
    // earlier one, so a test sees the final state and not the sequence.
    QMap<int, QString> m_panes;
    QStringList m_informed;
    QStringList m_asked;
    QList<bool> m_answers; // next answers to questions; true when empty
    // Questions about unsaved pictures (several: the one for all of them) and their next answers.
    struct UnsavedQuestion
    {
        QString text;
        bool several = false;
    };
    QList<UnsavedQuestion> m_unsavedAsked;
    QList<UnsavedPictures::Choice> m_unsavedAnswers; // Cancel when empty
    // Not reset by init(). A test that gets as far as the save picker sets it first, and an empty
    // path means that the picker was cancelled.
    QString m_savePath;    // what the save picker returns
    struct HandedOver
    {
        QString folder, name;
        qint64 size = 0;
    };
    QList<HandedOver> m_handedOver;
    QString m_cardRefusal; // what the card answers a hand-over; empty: it takes it
    // Handed to the viewer by address, so a test can change a setting here after init() and the
    // next use of the tool sees it.
    TextToolSettings m_textTool;
    int m_jpegQuality = 80;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Writes three 5 x 4 frames whose red is 0, 100 and 200, so that one pixel's red tells which
    // frame a window shows.
    QString threeFrameTiff()
    {
        std::list<Magick::Image> frames;
        for (int i = 0; i < 3; ++i)
            frames.push_back(ImageFixture::solid(5, 4, {i * 100, 50, 50}));
        const QString file = path(QStringLiteral("three.tif"));
        Magick::writeImages(frames.begin(), frames.end(), file.toStdString());
        return file;
    }

    // Window titles in the order the windows were created, which is the default order of
    // subWindowList(). Tests rely on it when they address the newest window by last() or skip the
    // source by mid(1).
    QStringList titles() const
    {
        QStringList result;
        for (QMdiSubWindow *window : m_mdi->subWindowList())
            result << window->windowTitle();
        return result;
    }

    // The text of the tab of window (what the user reads there).
    QString tabText(const QMdiSubWindow *window) const
    {
        const auto *tabs = m_mdi->findChild<QTabBar *>();
        // Tabs are matched to windows by creation order. An unknown window gives -1, and the text
        // "(no tab)" then makes the comparison fail with a readable message.
        const int index = int(m_mdi->subWindowList(QMdiArea::CreationOrder).indexOf(window));
        return tabs && index >= 0 ? tabs->tabText(index) : QStringLiteral("(no tab)");
    }

    // A file that cannot be opened gives the same empty array as an empty file, so comparisons
    // need a file that is known to hold something.
    static QByteArray fileBytes(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The view is the widget of its MDI window, so its parent is that window. With any other
    // parent the cast gives null.
    static QMdiSubWindow *windowOf(CDemoView *view) { return qobject_cast<QMdiSubWindow *>(view->parentWidget()); }

    // A picture in a file, opened in the viewer: nothing unsaved yet.
    CDemoView *openedPicture(const QString &name)
    {
        // The picture is written to disk and loaded back, so the document has a file behind it,
        // unlike those made by picture().
        const QString file = path(name);
        ImageFixture::make(8, 6, [](int x, int) { return ImageFixture::Rgb{x * 30, 20, 200}; }).write(file.toStdString());
        return m_viewer->openImageDocument(file);
    }

    // A picture that comes from no file. Red grows by 40 per column, green by 60 per row and blue
    // stays 90, so a pixel's colour gives its place: (0, 0) is (0, 0, 90) and (1, 1) is (40, 60,
    // 90).
    CDemoView *picture(int w = 6, int h = 4)
    {
        return m_viewer->newDocument(ImageFixture::make(w, h, [](int x, int y) {
            return ImageFixture::Rgb{x * 40, y * 60, 90};
        }), QStringLiteral("fixture"));
    }

    // The text tool, its dialog answered with text.
    void chooseTextTool(const QString &text)
    {
        // The timer has to be queued before the command is invoked: invoke() stays inside the
        // dialog's own event loop until the dialog closes, and the timer fires within that loop.
        // Queued afterwards, it would never get the chance to close it.
        QTimer::singleShot(0, this, [text] {
            auto *dialog = qobject_cast<CTextToolDlg *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->findChild<QLineEdit *>()->setText(text);
            dialog->accept();
        });
        QVERIFY(m_commands.invoke(ToolText));
    }

    // Takes a picture pixel, not a widget position. toViewport() adds the zoom and the place of
    // the picture in the window at the moment of the click.
    void clickAt(CDemoView *view, QPoint pixel, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(view->viewport(), button, {}, view->toViewport(pixel));
    }

private Q_SLOTS:
    // The order matters: the services point to the frame, the MDI area and the command table, so
    // these come first, and the viewer's callbacks are set before its commands are registered.
    // Tests may still replace a callback later, because it is looked up when it is called.
    void init()
    {
        m_frame = new QMainWindow;
        m_mdi = new QMdiArea(m_frame);
        // Tabbed view gives the windows the tab bar that tabText() reads.
        m_mdi->setViewMode(QMdiArea::TabbedView);
        m_frame->setCentralWidget(m_mdi);
        m_frame->resize(1000, 700);
        m_commands = CommandTable();
        m_panes.clear();
        m_informed.clear();
        m_asked.clear();
        m_answers.clear();
        m_handedOver.clear();
        m_cardRefusal.clear();
        ViewerCommands::Services services;
        services.frame = m_frame;
        services.mdiArea = m_mdi;
        services.commands = &m_commands;
        services.showPane = [this](int pane, const QString &text) { m_panes[pane] = text; };
        // Passing messages and refresh requests are dropped and no menu actions are supplied, so
        // tests look at the command table and the panes instead.
        services.showMessage = [](const QString &) {};
        services.action = [](int) { return nullptr; };
        services.refresh = [] {};
        services.canPrint = [] { return true; };
        // Records the hand-over even when the card refuses it. The returned text is the refusal,
        // and an empty one means accepted.
        services.handOver = [this](const QString &folder, const QString &name, qint64 size) {
            m_handedOver.append({folder, name, size});
            return m_cardRefusal;
        };
        services.textTool = &m_textTool;
        services.jpegQuality = &m_jpegQuality;
        m_viewer = new ViewerCommands(services, m_frame);
        // With no answer queued the reply is yes, so a test that does not care about a question
        // runs on, while m_asked still shows that it was put.
        m_viewer->ask = [this](const QString &question) {
            m_asked << question;
            return m_answers.isEmpty() ? true : m_answers.takeFirst();
        };
        m_viewer->inform = [this](const QString &message) { m_informed << message; };
        m_unsavedAsked.clear();
        m_unsavedAnswers.clear();
        // Unlike ask, this falls back to Cancel: a question the test did not expect leaves the
        // window open instead of closing it or writing a file.
        m_viewer->askUnsaved = [this](const QString &question, bool several) {
            m_unsavedAsked.append({question, several});
            return m_unsavedAnswers.isEmpty() ? UnsavedPictures::Choice::Cancel : m_unsavedAnswers.takeFirst();
        };
        // The proposed name, filter and title are ignored here. Tests that check the proposal
        // install their own picker.
        m_viewer->pickSavePath = [this](const QString &, const QString &, QString *, const QString &) { return m_savePath; };
        m_viewer->registerCommands();
        m_frame->show();
        // Mouse positions and screen grabs depend on a laid-out window, so no test starts before
        // the frame is on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_frame));
    }

    // Each test starts from a new frame, so windows left open by a test that stopped early do not
    // reach the next one.
    void cleanup()
    {
        delete m_frame;
        m_frame = nullptr;
    }

    void multiFrameFileOpensFramesOnRequest_data()
    {
        QTest::addColumn<bool>("readAll");
        QTest::addColumn<QStringList>("windows");
        QTest::newRow("OK") << true << QStringList{"three.tif", "three.tif (2)", "three.tif (3)"};
        QTest::newRow("Cancel") << false << QStringList{"three.tif"};
    }
    void multiFrameFileOpensFramesOnRequest()
    {
        QFETCH(bool, readAll);
        QFETCH(QStringList, windows);
        // The single answer goes to the question whether to read the remaining frames. OK gives
        // three windows, Cancel keeps the first.
        m_answers = {readAll};
        QVERIFY(m_viewer->openImageDocument(threeFrameTiff()));
        QCOMPARE(m_asked.size(), 1);
        // The question has to tell the user how many pictures the file holds.
        QVERIFY(m_asked[0].contains(QLatin1Char('3')));
        QCOMPARE(titles(), windows);
        if (readAll) {
            // Index 2 is the third window created, and its frame was written with red 2 * 100 =
            // 200.
            const CDemoView *third = qobject_cast<CDemoView *>(m_mdi->subWindowList().at(2)->widget());
            QCOMPARE(ImageFixture::at(third->document()->image(), 0, 0).r, 200);
        }
        // The first picture stays the active one, and the panes describe it.
        QCOMPARE(m_mdi->activeSubWindow()->windowTitle(), QStringLiteral("three.tif"));
        // Panes 3 and 4 hold the format and the dimensions of the 5 x 4 frame. Pane 2 holds the
        // time taken after opening, and the zoom factor once a zoom command has run.
        QCOMPARE(m_panes.value(3), QStringLiteral("TIF"));
        QCOMPARE(m_panes.value(4), QStringLiteral("(5x4x24)"));
        QVERIFY(m_panes.value(2).startsWith(QStringLiteral("الوقت (ث): ")));
    }

    void unreadableFileOpensNoWindow()
    {
        QFile file(path(QStringLiteral("broken.png")));
        // The name promises a PNG but the content is plain text, so opening fails on the content.
        // The user gets one message and no empty window stays behind.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("no picture");
        file.close();
        QVERIFY(!m_viewer->openImageDocument(file.fileName()));
        QCOMPARE(m_informed.size(), 1);
        QVERIFY(m_mdi->subWindowList().isEmpty());
    }

    void runningOperationDisablesImageCommands()
    {
        CDemoView *view = picture();
        QVERIFY(m_commands.isEnabled(32774));
        // Holds the operation in a running state for as long as the test needs. It is declared
        // outside the lambda because the operation uses it by reference until waitForOperation()
        // returns.
        QSemaphore release;
        QVERIFY(view->document()->start([&release](Magick::Image &, std::vector<NewImage> &) { release.acquire(); }));
        // Commands that change, save, print or show the picture in another way are listed by hand;
        // the picture operations are added from their table, so a new operation is covered without
        // a change here.
        QList<int> ids = {Save, SaveAs, Print, Undo, Redo, ZoomIn, ZoomOut, Crop, Duplicate, Mix, Combine, Palette,
                          HandOver, ToolSelect, SetTransparency};
        for (const ImageCommand &command : ImageCommands::all())
            ids << command.id;
        for (const int id : ids)
            QVERIFY2(!m_commands.isEnabled(id), qPrintable(QString::number(id)));
        // Copying stays possible while an operation runs.
        QVERIFY(m_commands.isEnabled(Copy));
        // The release must come before the wait, otherwise the operation and the test would wait
        // for each other for ever.
        release.release();
        view->document()->waitForOperation();
        QVERIFY(m_commands.isEnabled(32774));
        // The operation changed no pixel, yet having finished normally it counts as a step that
        // can be undone.
        QVERIFY(m_commands.isEnabled(Undo));
    }

    void escapeStopsARunningOperation()
    {
        CDemoView *view = picture();
        QSemaphore release;
        // The operation is held before its flip, so Escape arrives while it is certainly running.
        // The flip still takes place afterwards, and the test shows that its result is thrown
        // away.
        QVERIFY(view->document()->start([&release](Magick::Image &image, std::vector<NewImage> &) {
            release.acquire();
            ImageOperations::flip(image);
        }));
        QTest::keyClick(view, Qt::Key_Escape);
        release.release();
        view->document()->waitForOperation();
        // Row 0 has green 0 before a flip and 3 * 60 = 180 after it, so (0, 0, 90) proves that the
        // picture is the old one. A stopped operation leaves no undo step either.
        QCOMPARE(ImageFixture::at(view->document()->image(), 0, 0), (ImageFixture::Rgb{0, 0, 90}));
        QCOMPARE(view->document()->undoSteps(), 0);
    }

    void operationFromTheTableChangesThePicture()
    {
        CDemoView *view = picture();
        // A flip brings the bottom row to the top: row 3 of the 4 has green 3 * 60 = 180, which is
        // what pixel (0, 0) shows afterwards.
        QVERIFY(m_commands.invoke(32775)); // flip
        // Operations run in the background, so the picture may be read only after this wait. Undo
        // and redo below take effect at once and need none.
        view->document()->waitForOperation();
        QCOMPARE(ImageFixture::at(view->document()->image(), 0, 0), (ImageFixture::Rgb{0, 180, 90}));
        QVERIFY(m_commands.invoke(Undo));
        QCOMPARE(ImageFixture::at(view->document()->image(), 0, 0), (ImageFixture::Rgb{0, 0, 90}));
        QVERIFY(m_commands.invoke(Redo));
        QCOMPARE(ImageFixture::at(view->document()->image(), 0, 0), (ImageFixture::Rgb{0, 180, 90}));
    }

    void zoomCommandsFollowTheFactor()
    {
        CDemoView *view = picture();
        QVERIFY(!m_commands.isEnabled(ZoomNormal)); // already 1:1
        // One step in takes the factor from 1 to 1.5. The two steps out below lead back through 1
        // to 0.75, shown with one decimal so that both texts have the same width.
        QVERIFY(m_commands.invoke(ZoomIn));
        QCOMPARE(view->document()->zoom, 1.5);
        QCOMPARE(m_panes.value(2), QStringLiteral(" 150 %"));
        QVERIFY(m_commands.isEnabled(ZoomNormal));
        QVERIFY(m_commands.invoke(ZoomOut));
        QVERIFY(m_commands.invoke(ZoomOut));
        QCOMPARE(m_panes.value(2), QStringLiteral("75.0 %"));
        // A stretched picture follows the window size, so the stepwise zoom commands have nothing
        // to act on and are disabled.
        QVERIFY(m_commands.invoke(Stretch));
        for (const int id : {ZoomIn, ZoomOut, ZoomNormal})
            QVERIFY(!m_commands.isEnabled(id));
    }

    void saveAsTrueColourGifWarnsAndSaves()
    {
        CDemoView *view = picture();
        m_savePath = path(QStringLiteral("out.gif"));
        // Called directly on the document, past the command table. GIF cannot hold true colour, so
        // one warning is given, but the file is still written.
        m_viewer->saveAs(view->document());
        QCOMPARE(m_informed.size(), 1);
        QVERIFY(m_informed[0].contains(QStringLiteral("GIF")));
        QVERIFY(QFileInfo::exists(m_savePath));
        // After a successful save the window takes the file's name and the format pane follows the
        // new format.
        QCOMPARE(m_mdi->activeSubWindow()->windowTitle(), QStringLiteral("out.gif"));
        QCOMPARE(m_panes.value(3), QStringLiteral("GIF"));
    }

    // The format number decides the extension: here 3 gives .jpg, 6 gives .tif and 0, no format,
    // gives .png. A title containing a slash or a percent sign is replaced whole by UntitledImage;
    // it is not trimmed or escaped.
    void saveAsProposesANameFromTheTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("plain title, JPEG") << "scan 12" << 3 << "scan 12.jpg";
        QTest::newRow("title with a slash") << "القناة الحمراء 1 من a/b" << 6 << "UntitledImage.tif";
        QTest::newRow("title with a percent sign") << "Jpeg 50%" << 3 << "UntitledImage.jpg";
        QTest::newRow("no format yet") << "صورة من الحافظة 1" << 0 << "صورة من الحافظة 1.png";
    }
    void saveAsProposesANameFromTheTitle()
    {
        QFETCH(QString, title);
        QFETCH(int, format);
        QFETCH(QString, proposed);
        CDemoView *view = m_viewer->newDocument(ImageFixture::solid(2, 2, {1, 2, 3}), title, format);
        QString seen;
        // Keeps the proposed name and returns an empty path, as if the user had cancelled, so
        // nothing is written.
        m_viewer->pickSavePath = [&seen](const QString &, const QString &, QString *, const QString &name) {
            seen = name;
            return QString();
        };
        m_viewer->saveAs(view->document());
        QCOMPARE(seen, proposed);
    }

    void duplicateIsTitledAsACopy()
    {
        picture();
        // The copy becomes the active window, so the second call copies the copy. The number
        // counts on from 1 to 2, and the titles nest.
        QVERIFY(m_commands.invoke(Duplicate));
        QCOMPARE(titles(), (QStringList{"fixture", "نسخة 1 من fixture"}));
        QVERIFY(m_commands.invoke(Duplicate)); // of the copy, now the active window
        QCOMPARE(titles().last(), QStringLiteral("نسخة 2 من نسخة 1 من fixture"));
    }

    void mixMakesANewDocument()
    {
        m_viewer->newDocument(ImageFixture::solid(3, 3, {60, 250, 10}), QStringLiteral("source"));
        CDemoView *target = m_viewer->newDocument(ImageFixture::solid(3, 3, {100, 50, 200}), QStringLiteral("target"));
        // Replaces the parameter dialog. The source is looked up by its title among the offered
        // choices, so the test does not depend on the order in which windows are listed.
        m_viewer->askValues = [](const QString &, const QList<ParamSpec> &params, QList<double> *values) {
            // Source: the first window; operation OpAdd; offset (1, 1).
            *values = {params[0].choices.indexOf(QStringLiteral("source")), 0, 1, 1};
            return true;
        };
        // The target was created last and is therefore the active document. It receives the source
        // but must itself stay unchanged, which the last comparison checks.
        QVERIFY(m_commands.invoke(Mix));
        target->document()->waitForOperation();
        QCOMPARE(titles().last(), QStringLiteral("مزج 1"));
        // The result opens in its own window, and that window is now the active one.
        const CDemoDoc *mixed = m_viewer->activeDocument();
        // With offset (1, 1) the source starts one pixel right and down, so pixel (0, 0) is not
        // covered and keeps the target's colour.
        QCOMPARE(ImageFixture::at(mixed->image(), 0, 0), (ImageFixture::Rgb{100, 50, 200}));
        // Here the two overlap and are added: 100 + 60 = 160, 50 + 250 = 300 capped at 255, and
        // 200 + 10 = 210.
        QCOMPARE(ImageFixture::at(mixed->image(), 2, 2), (ImageFixture::Rgb{160, 255, 210}));
        QCOMPARE(ImageFixture::at(target->document()->image(), 2, 2), (ImageFixture::Rgb{100, 50, 200}));
    }

    void splitThenCombineThroughTheCommands()
    {
        CDemoView *source = picture();
        QVERIFY(m_commands.invoke(32800)); // split to RGB
        source->document()->waitForOperation();
        // The three channel windows of one split share the number 1. The combination further down
        // gets 2, so the counter moves on per command and not per window.
        QCOMPARE(titles().mid(1), (QStringList{"القناة الحمراء 1 من fixture", "القناة الخضراء 1 من fixture",
                                               "القناة الزرقاء 1 من fixture"}));
        // Windows are chosen by index in creation order: 0 is the source, 1 to 3 are its red,
        // green and blue channels.
        m_viewer->askValues = [](const QString &, const QList<ParamSpec> &params, QList<double> *values) {
            *values = {0, 1, 2, 3, 3}; // RGB from the three channel windows
            Q_UNUSED(params);
            return true;
        };
        // Taken before the command, because the combined picture becomes the active document when
        // it is done, while the wait has to be on the document that runs the operation.
        CDemoDoc *active = m_viewer->activeDocument();
        QVERIFY(m_commands.invoke(Combine));
        active->waitForOperation();
        QCOMPARE(titles().last(), QStringLiteral("صورة مركبة 2"));
        // Splitting and combining must give the colour back: at (3, 2) that is 3 * 40 = 120 red, 2
        // * 60 = 120 green and 90 blue.
        QCOMPARE(ImageFixture::at(m_viewer->activeDocument()->image(), 3, 2), ImageFixture::at(source->document()->image(), 3, 2));
    }

    void fftMakesTheChosenPictures_data()
    {
        QTest::addColumn<bool>("confirmed");
        // One character per picture, 1 for ticked and 0 for not. An empty text leaves the ticks as
        // the dialog offers them.
        QTest::addColumn<QString>("ticked"); // real, imaginary, magnitude, phase
        QTest::addColumn<QStringList>("made");
        QTest::newRow("all, as offered") << true << QString() << QStringList{"FFT الجزء الحقيقي 1", "FFT الجزء التخيلي 1", "FFT المقدار 1", "FFT الطور 1"};
        QTest::newRow("real and magnitude") << true << QStringLiteral("1010") << QStringList{"FFT الجزء الحقيقي 1", "FFT المقدار 1"};
        QTest::newRow("phase only") << true << QStringLiteral("0001") << QStringList{"FFT الطور 1"};
        QTest::newRow("none ticked") << true << QStringLiteral("0000") << QStringList{};
        QTest::newRow("cancelled") << false << QString() << QStringList{};
    }
    void fftMakesTheChosenPictures()
    {
        QFETCH(bool, confirmed);
        QFETCH(QString, ticked);
        QFETCH(QStringList, made);
        CDemoView *source = picture();
        QList<ParamSpec> offered;
        // The specs are copied out so they can be checked after the command has run. The values
        // first take the offered defaults and are then overridden one by one: "1010" gives 1, 0,
        // 1, 0, so the real part and the magnitude.
        m_viewer->askValues = [&](const QString &, const QList<ParamSpec> &params, QList<double> *values) {
            offered = params;
            for (const ParamSpec &spec : params)
                values->append(spec.value);
            for (qsizetype i = 0; i < ticked.size(); ++i)
                (*values)[i] = ticked[i] == QLatin1Char('1') ? 1 : 0;
            return confirmed;
        };
        QVERIFY(m_commands.invoke(32880));
        source->document()->waitForOperation();
        // Lets events that are still queued run before the windows are counted, so in the rows
        // that expect no picture a late window would be noticed as well.
        QCoreApplication::processEvents();
        // Checked in the cancelled row too: the four choices are offered before the user decides.
        QCOMPARE(offered.size(), 4);
        for (const ParamSpec &spec : std::as_const(offered)) {
            QCOMPARE(spec.kind, ParamSpec::Check);
            QCOMPARE(spec.value, 1.0); // every picture is ticked at first
        }
        QCOMPARE(titles().mid(1), made);
        // The window of each made picture must really hold an image, not just carry the right
        // title. The first window is the source and is skipped.
        for (QMdiSubWindow *window : m_mdi->subWindowList().mid(1))
            QVERIFY(qobject_cast<CDemoView *>(window->widget())->document()->hasImage());
    }

    // A picture changed since it was opened is marked in its tab and its close box asks
    // first: Cancel keeps it, Discard closes it as it is, Save writes it over its file and
    // closes. A picture as it was opened closes without a question.
    void changedPictureAsksBeforeItsTabCloses_data()
    {
        // closed tells whether the window is gone afterwards, written whether the file on disk has
        // changed. Discard is the row where the two differ.
        QTest::addColumn<UnsavedPictures::Choice>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("written");
        QTest::newRow("cancel") << UnsavedPictures::Choice::Cancel << false << false;
        QTest::newRow("close without saving") << UnsavedPictures::Choice::Discard << true << false;
        QTest::newRow("save") << UnsavedPictures::Choice::Save << true << true;
    }

    void changedPictureAsksBeforeItsTabCloses()
    {
        QFETCH(UnsavedPictures::Choice, answer);
        QFETCH(bool, closed);
        QFETCH(bool, written);
        // The counterpart comes first: a picture that was opened and not changed has no mark and
        // closes without a question, so the later count of one question belongs to the changed
        // picture.
        CDemoView *untouched = openedPicture(QStringLiteral("untouched.png"));
        QVERIFY(untouched && !untouched->document()->isModified());
        QCOMPARE(tabText(windowOf(untouched)), QStringLiteral("untouched.png"));
        QVERIFY(windowOf(untouched)->close());
        QVERIFY(m_unsavedAsked.isEmpty());

        CDemoView *view = openedPicture(QStringLiteral("page.png"));
        // Closing destroys the window. The guarded pointer turns null at that moment, which is how
        // the test sees the closing without touching freed memory.
        QPointer<QMdiSubWindow> window = windowOf(view);
        // The bytes on disk before the change. Making a negative alters the colours, so a save
        // over the file cannot leave the same bytes.
        const QByteArray before = fileBytes(path(QStringLiteral("page.png")));
        QVERIFY(m_commands.invoke(32777)); // negative
        view->document()->waitForOperation();
        QVERIFY(view->document()->isModified());
        QVERIFY2(tabText(window).contains(QLatin1Char('*')), qPrintable(tabText(window)));
        QVERIFY(tabText(window).contains(QStringLiteral("page.png")));
        QCOMPARE(window->windowTitle(), QStringLiteral("page.png")); // the picture's own title stays

        m_unsavedAnswers = {answer};
        // The result of close() is not compared, since it depends on the row. What counts is
        // whether the window disappears.
        window->close();
        QCOMPARE(m_unsavedAsked.size(), 1);
        // For one picture the question is the single form, and it has to name the picture.
        QVERIFY(!m_unsavedAsked.first().several);
        QVERIFY2(m_unsavedAsked.first().text.contains(QStringLiteral("page.png")), qPrintable(m_unsavedAsked.first().text));
        // The window is deleted from the event loop after close() returns, so the check has to
        // retry while events are processed.
        QTRY_COMPARE(window.isNull(), closed);
        QCOMPARE(fileBytes(path(QStringLiteral("page.png"))) != before, written);
        // Only a cancelled close leaves the view alive. In the other rows view points to a deleted
        // object here and must not be used.
        if (!closed) {
            QVERIFY(view->document()->isModified());
            QVERIFY(tabText(window).contains(QLatin1Char('*')));
        }
    }

    // A scanned page is in no file: its tab is marked from the start, and Save asks for a name
    // first; giving none keeps the page open.
    void scannedPageIsSavedUnderANameBeforeItCloses()
    {
        // Pages from the scanner arrive as a QImage, and a document made from one counts as
        // modified at once.
        QImage page(40, 30, QImage::Format_RGB32);
        page.fill(Qt::white);
        CDemoView *view = m_viewer->newDocument(page, QStringLiteral("Acquired Image 1"));
        QPointer<QMdiSubWindow> window = windowOf(view);
        QVERIFY(view->document()->isModified());
        QVERIFY(tabText(window).contains(QLatin1Char('*')));

        m_savePath.clear(); // the name picker is cancelled
        // Choosing Save is not enough by itself: without a path nothing has been saved, so the
        // close is called off and the mark stays.
        m_unsavedAnswers = {UnsavedPictures::Choice::Save};
        window->close();
        QVERIFY(!window.isNull());
        QVERIFY(view->document()->isModified());

        // The same close again, this time with a name. The page is written first, and then the
        // window goes.
        m_savePath = path(QStringLiteral("scan1.png"));
        m_unsavedAnswers = {UnsavedPictures::Choice::Save};
        window->close();
        QTRY_VERIFY(window.isNull());
        QVERIFY(QFileInfo(m_savePath).size() > 0);
    }

    // «إغلاق الكل» asks once about every picture with unsaved work, naming them; Cancel keeps
    // every window, Save saves each and closes all, Discard closes all as they are.
    void closeAllAsksOnceForAllPictures_data()
    {
        QTest::addColumn<UnsavedPictures::Choice>("answer");
        // Windows open afterwards. Three are opened, so cancelling keeps 3, even the unchanged one
        // that had nothing to ask about.
        QTest::addColumn<int>("left");
        QTest::newRow("cancel") << UnsavedPictures::Choice::Cancel << 3;
        QTest::newRow("save all") << UnsavedPictures::Choice::Save << 0;
        QTest::newRow("close without saving") << UnsavedPictures::Choice::Discard << 0;
    }

    void closeAllAsksOnceForAllPictures()
    {
        QFETCH(UnsavedPictures::Choice, answer);
        QFETCH(int, left);
        // This picture stays unmodified. It must not be named in the question, but it is closed
        // with the others.
        openedPicture(QStringLiteral("as-opened.png"));
        CDemoView *changed = openedPicture(QStringLiteral("changed.png"));
        QVERIFY(m_commands.invoke(32777));
        changed->document()->waitForOperation();
        QImage page(20, 20, QImage::Format_RGB32);
        page.fill(Qt::gray);
        m_viewer->newDocument(page, QStringLiteral("Acquired Image 7"));
        // The folder is shared by the rows, so the data tag goes into the name, for instance
        // acquired7-save-all.png. Otherwise a file saved by one row would be found by the check in
        // the next.
        m_savePath = path(QStringLiteral("acquired7-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));

        m_unsavedAnswers = {answer};
        QVERIFY(m_commands.invoke(CloseAll));
        QCOMPARE(m_unsavedAsked.size(), 1);
        // Two pictures have unsaved work, yet there is one question, in its plural form.
        QVERIFY(m_unsavedAsked.first().several);
        const QString question = m_unsavedAsked.first().text;
        QVERIFY2(question.contains(QStringLiteral("changed.png")) && question.contains(QStringLiteral("Acquired Image 7"))
                     && !question.contains(QStringLiteral("as-opened.png")),
                 qPrintable(question));
        QTRY_COMPARE(int(m_mdi->subWindowList().size()), left);
        // The save path matters for the scanned page alone. The changed picture already has a file
        // and is written there without the picker.
        QCOMPARE(QFileInfo::exists(m_savePath), answer == UnsavedPictures::Choice::Save);
    }

    // A white page smaller than the window stands in its middle on a dark surround, with an
    // edge: not in the window's corner, white on white. Clicks still find their pixels.
    void smallPictureStandsInTheMiddleWithAnEdge()
    {
        CDemoView *view = m_viewer->newDocument(
            ImageFixture::make(40, 30, [](int, int) { return ImageFixture::Rgb{255, 255, 255}; }), QStringLiteral("page"));
        // The layout may need a few rounds of events. A viewport over 200 pixels both ways leaves
        // room around the 40 x 30 page for the samples below.
        QTRY_VERIFY(view->viewport()->width() > 200 && view->viewport()->height() > 200);
        const QRect area = view->viewport()->rect();
        const QRect drawn = view->drawnRect();
        QCOMPARE(drawn.size(), QSize(40, 30));
        // One pixel of tolerance, because an odd and an even size cannot share an exact centre.
        QVERIFY2(qAbs(drawn.center().x() - area.center().x()) <= 1 && qAbs(drawn.center().y() - area.center().y()) <= 1,
                 qPrintable(QStringLiteral("page at %1,%2 in %3 x %4").arg(drawn.x()).arg(drawn.y()).arg(area.width()).arg(area.height())));
        // At 1:1 a point 5 right and 7 down from the drawn corner is pixel (5, 7). The next line
        // checks the way back, so the two conversions agree about the centring.
        QCOMPARE(view->toImage(drawn.topLeft() + QPoint(5, 7)), QPoint(5, 7));
        QCOMPARE(view->toViewport(QPoint(0, 0)), drawn.topLeft());

        // The checks below read what was really painted, in grey levels from 0 for black to 255
        // for white.
        const QImage shot = view->viewport()->grab().toImage();
        const auto grey = [&shot](QPoint p) { return qGray(shot.pixel(p)); };
        QVERIFY(grey(drawn.center()) > 240);                            // the page
        QVERIFY(grey(QPoint(2, 2)) < 120);                              // the surround
        // left() is the first column of the page, so one less is the first column outside it,
        // where the edge is drawn.
        QVERIFY(grey(QPoint(drawn.left() - 1, drawn.center().y())) < 60); // the page's edge
        // bottom() is the page's last row. Adding 2 steps over the row next to it and lands in the
        // shadow, which has to be darker than the open surround.
        QVERIFY(grey(QPoint(drawn.center().x(), drawn.bottom() + 2)) < grey(QPoint(2, 2))); // its shadow
    }

    void saveAsUnknownExtensionWritesNothing()
    {
        CDemoView *view = picture();
        // No format belongs to this extension. The user is told once, no file appears and the
        // window keeps its old title, as the document has not been saved.
        m_savePath = path(QStringLiteral("out.xyz"));
        m_viewer->saveAs(view->document());
        QCOMPARE(m_informed.size(), 1);
        QVERIFY(!QFileInfo::exists(m_savePath));
        QCOMPARE(m_mdi->activeSubWindow()->windowTitle(), QStringLiteral("fixture"));
    }

    void savingOneFrameOverAMultiFrameFileAsksFirst()
    {
        const QString file = threeFrameTiff();
        // The answers are used in the order of the questions, first while opening and then while
        // saving.
        m_answers = {false, false}; // open only the first; then do not overwrite
        CDemoView *view = m_viewer->openImageDocument(file);
        QVERIFY(view);
        QVERIFY(m_commands.invoke(Save));
        QCOMPARE(m_asked.size(), 2);
        // The refused save must leave the file as it was, with its three frames and not just the
        // one that is open.
        QCOMPARE(ImageFile::load(file).frames.size(), size_t(3));
    }

    // Ctrl+S over the file a picture was opened from, when that file holds what the picture
    // cannot give back: the user is asked first, and only "Save" writes over it.
    void savingOverAFileThatLosesSomethingAsks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("operation"); // 0: saved as opened
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("answer");
        // The answer column holds plain integers, so SaveChoice needs no meta-type declaration.
        // The lambda in the test converts them back.
        const int overwrite = int(ViewerCommands::SaveChoice::Overwrite);
        const int other = int(ViewerCommands::SaveChoice::SaveAs);
        const int cancel = int(ViewerCommands::SaveChoice::Cancel);
        QTest::newRow("16-bit PNG made black and white, cancelled") << "png16" << 32799 << true << cancel;
        QTest::newRow("16-bit PNG made black and white, saved as") << "png16" << 32799 << true << other;
        QTest::newRow("16-bit PNG made black and white, written over") << "png16" << 32799 << true << overwrite;
        // In the rows without a question the answer is not used. Should a question come after all,
        // the count of questions makes the row fail.
        QTest::newRow("16-bit PNG lightened keeps its depth") << "png16" << 32809 << false << cancel;
        QTest::newRow("CMYK JPEG as opened, cancelled") << "cmyk" << 0 << true << cancel;
        QTest::newRow("8-bit JPEG lightened") << "jpeg" << 32809 << false << cancel;
    }
    void savingOverAFileThatLosesSomethingAsks()
    {
        QFETCH(QString, kind);
        QFETCH(int, operation);
        QFETCH(bool, asked);
        QFETCH(int, answer);
        Magick::Image original = ImageFixture::make(16, 12, [](int x, int y) { return ImageFixture::Rgb{x * 15, y * 20, 99}; });
        QString file;
        if (kind == QLatin1String("png16")) {
            // Levels between the 8-bit steps, which a 16-bit file keeps.
            std::vector<unsigned short> levels(16 * 12 * 3);
            // An 8-bit step is 257 in 16-bit levels, so 1000 lies between 3 * 257 = 771 and 4 *
            // 257 = 1028 and would be lost at 8 bits. The cast wraps past 65535: i = 215 gives
            // 65500, i = 216 gives 65800 - 65536 = 264.
            for (size_t i = 0; i < levels.size(); ++i)
                levels[i] = static_cast<unsigned short>(1000 + i * 300);
            // Replaces the fixture's pixels with these levels. The depth is then set to 16 so that
            // the PNG is written with two bytes a channel.
            original.read(16, 12, "RGB", Magick::ShortPixel, levels.data());
            original.depth(16);
            file = path(QStringLiteral("deep.png"));
        } else if (kind == QLatin1String("cmyk")) {
            // Converts the pixels as well as the label, and JPEG can store the result as CMYK.
            original.colorSpace(MagickCore::CMYKColorspace);
            file = path(QStringLiteral("press.jpg"));
        } else {
            file = path(QStringLiteral("plain.jpg"));
        }
        original.write(file.toStdString());
        QFile before(file);
        QVERIFY(before.open(QIODevice::ReadOnly));
        // Read before the viewer opens the file, as the reference for whether a save has touched
        // it.
        const QByteArray bytes = before.readAll();
        before.close();

        QStringList questions;
        m_viewer->askSaveChoice = [&](const QString &question) {
            questions << question;
            return ViewerCommands::SaveChoice(answer);
        };
        // Accepts an operation's dialog with the values it offers, so that commands with
        // parameters can run here.
        m_viewer->askValues = [](const QString &, const QList<ParamSpec> &params, QList<double> *values) {
            for (const ParamSpec &spec : params)
                values->append(spec.value);
            return true;
        };
        m_savePath = path(QStringLiteral("other.png"));
        // The rows share the folder, so a file left by the "saved as" row would make the later
        // check of existence wrong.
        QFile::remove(m_savePath);
        CDemoView *view = m_viewer->openImageDocument(file);
        QVERIFY(view);
        if (operation) {
            QVERIFY(m_commands.invoke(operation));
            view->document()->waitForOperation();
        }
        QVERIFY(m_commands.invoke(Save));
        QCOMPARE(questions.size(), asked ? 1 : 0);
        // Without a question the file has simply been written, and the remaining checks are about
        // the user's answer.
        if (!asked)
            return;
        QVERIFY(questions[0].contains(QFileInfo(file).fileName()));
        // The question has to say what would be lost, the CMYK colours or the 16 bits, and not
        // just ask for permission.
        QVERIFY(questions[0].contains(kind == QLatin1String("cmyk") ? QStringLiteral("CMYK") : QStringLiteral("16")));
        QFile after(file);
        QVERIFY(after.open(QIODevice::ReadOnly));
        // The bytes stay the same for Cancel and also for Save As, which writes other.png and
        // leaves the original alone.
        QCOMPARE(after.readAll() == bytes, answer != int(ViewerCommands::SaveChoice::Overwrite));
        QCOMPARE(QFileInfo::exists(m_savePath), answer == int(ViewerCommands::SaveChoice::SaveAs));
        if (answer == int(ViewerCommands::SaveChoice::Overwrite)) {
            // Written as the user chose, the next Ctrl+S does not ask again.
            QVERIFY(m_commands.invoke(Save));
            QCOMPARE(questions.size(), 1);
        }
    }

    // A scanned page handed to the card is in the card's file: its tab loses the mark and
    // closes without a question; a hand-over the card refused keeps both.
    void pageHandedToTheCardClosesWithoutAQuestion_data()
    {
        QTest::addColumn<bool>("cardTakesIt");
        QTest::newRow("taken") << true;
        QTest::newRow("refused") << false;
    }

    void pageHandedToTheCardClosesWithoutAQuestion()
    {
        QFETCH(bool, cardTakesIt);
        QImage page(30, 20, QImage::Format_RGB32);
        page.fill(Qt::white);
        CDemoView *view = m_viewer->newDocument(page, QStringLiteral("صورة ممسوحة 3"));
        QVERIFY(view->document()->isModified());
        // Set before the command, since the refusal is read at the moment of the hand-over. The
        // other row relies on init() having emptied it.
        if (!cardTakesIt)
            m_cardRefusal = QStringLiteral("البطاقة رقم 4 معروضة فقط، فلم يضف اليها شيء.");
        // The flag becomes 1 or 0 in the name, so the second row does not meet the file of the
        // first and no question about replacing it comes up.
        m_savePath = path(QStringLiteral("handed-%1").arg(cardTakesIt));
        QVERIFY(m_commands.invoke(HandOver));
        // Writing the JPEG alone does not make the page saved. The document loses its modified
        // state and its mark when the card has accepted the picture.
        QCOMPARE(view->document()->isModified(), !cardTakesIt);
        QCOMPARE(tabText(windowOf(view)).contains(QLatin1Char('*')), !cardTakesIt);
    }

    void handOverSavesAJpegForTheCard()
    {
        picture();
        // The typed name has no extension. The hand-over adds .jpg and passes the folder, with its
        // closing slash, and the file name separately.
        m_savePath = path(QStringLiteral("scan"));
        QVERIFY(m_commands.invoke(HandOver));
        QCOMPARE(m_handedOver.size(), 1);
        QCOMPARE(m_handedOver[0].name, QStringLiteral("scan.jpg"));
        QCOMPARE(m_handedOver[0].folder, m_dir.path() + QLatin1Char('/'));
        const QString stored = path(QStringLiteral("scan.jpg"));
        // The size passed on is compared with the file on disk, so it has to be measured after the
        // JPEG is complete.
        QCOMPARE(m_handedOver[0].size, QFileInfo(stored).size());
        QCOMPARE(ImageFile::load(stored).frames.front().magick(), std::string("JPEG"));
    }

    // The card refuses the picture (it only shows a stored card): the viewer says where the
    // picture was saved and why the card did not take it.
    void handOverRefusedSaysWhereThePictureIs()
    {
        picture();
        // A scan.jpg from an earlier test may be in the folder. The question about replacing it
        // then gets the default yes, which is why m_asked is not counted here.
        m_savePath = path(QStringLiteral("scan"));
        m_cardRefusal = QStringLiteral("البطاقة رقم 4 معروضة فقط، فلم يضف اليها شيء.");
        QVERIFY(m_commands.invoke(HandOver));
        QCOMPARE(m_handedOver.size(), 1);
        QCOMPARE(m_informed.size(), 1);
        // The path is shown with the platform's own separators, so the expected text is converted
        // in the same way.
        QVERIFY2(m_informed.constFirst().contains(QDir::toNativeSeparators(path(QStringLiteral("scan.jpg")))),
                 qPrintable(m_informed.constFirst()));
        QVERIFY(m_informed.constFirst().contains(m_cardRefusal));
        // A refusal does not remove the file, since the message sends the user to it.
        QVERIFY(QFileInfo::exists(path(QStringLiteral("scan.jpg"))));
    }

    // The name typed is "scan" and "scan.jpg" exists: the user is asked before it is
    // replaced; answering no opens the picker again, and the old file stays as it was.
    void handOverAsksBeforeReplacingTheJpeg()
    {
        picture();
        const QString existing = path(QStringLiteral("scan.jpg"));
        {
            // The inner scope closes the file, so its text is on disk before the command looks at
            // it. The text is no image, which later tells the old content from a new JPEG.
            QFile old(existing);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the first scan");
        }
        // The first name collides with scan.jpg once the extension is added; the second is free.
        // An exhausted list acts as a cancelled picker, so an unexpected extra round ends instead
        // of looping.
        QStringList names{path(QStringLiteral("scan")), path(QStringLiteral("scan2"))};
        QStringList proposed;
        m_viewer->pickSavePath = [&](const QString &, const QString &, QString *, const QString &name) {
            proposed << name;
            return names.isEmpty() ? QString() : names.takeFirst();
        };
        m_answers = {false};
        QVERIFY(m_commands.invoke(HandOver));
        QCOMPARE(m_asked.size(), 1);
        QVERIFY2(m_asked.first().contains(QStringLiteral("scan.jpg")), qPrintable(m_asked.first()));
        // The first picker opens without a name. After the refusal it opens with the name typed
        // before, so the user can edit it instead of starting again.
        QCOMPARE(proposed, (QStringList{QString(), path(QStringLiteral("scan"))}));
        QFile old(existing);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("the first scan"));
        QCOMPARE(m_handedOver.size(), 1);
        QCOMPARE(m_handedOver[0].name, QStringLiteral("scan2.jpg"));
        // Answering yes replaces it.
        names = {path(QStringLiteral("scan"))};
        // In this second round the same name is confirmed. The file now loads as one picture,
        // which the old text could not.
        m_answers = {true};
        QVERIFY(m_commands.invoke(HandOver));
        QCOMPARE(m_handedOver.size(), 2);
        QCOMPARE(ImageFile::load(existing).frames.size(), size_t(1));
    }

    // In the save picker, "scan" typed with the PNG entry chosen is scan.png: the picker asks
    // before replacing an existing scan.png, not after the extension has been added.
    void savePickerAsksForTheFinalName()
    {
        const QString existing = path(QStringLiteral("scan.png"));
        {
            QFile old(existing);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the first scan");
        }
        QString question;
        // Runs inside the event loop of the picker that savePath() opens further down, so it has
        // to be queued before that call.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->setDirectory(m_dir.path());
            dialog->selectFile(QStringLiteral("scan"));
            // The dialog's question, if it asks one, is answered no; then the dialog is left.
            QTimer::singleShot(0, this, [&question, dialog] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    question = box->text();
                    box->button(QMessageBox::No)->click();
                    QTimer::singleShot(0, dialog, &QDialog::reject);
                }
            });
            // QFileDialog declares accept() protected, while QDialog has it public. The call is
            // virtual, so the file dialog's own check for an existing file still runs.
            static_cast<QDialog *>(dialog)->accept();
        });
        QString selected = QStringLiteral("ملفات PNG (*.png)");
        const QString chosen = ViewerPickers::savePath(m_frame, QStringLiteral("حفظ ملف الصورة"),
                                                       QStringLiteral("ملفات PNG (*.png);;ملفات JPG (*.jpg *.jpeg)"),
                                                       &selected, QString());
        // The question has to name scan.png, although just "scan" was entered: the chosen filter's
        // extension is part of the check.
        QVERIFY2(question.contains(QStringLiteral("scan.png")), qPrintable(question));
        // The picker was left without a choice, so the path is empty and the old file is
        // unchanged.
        QVERIFY(chosen.isEmpty());
        QFile old(existing);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("the first scan"));
    }

    void pasteTitlesByTheNewImageCounter()
    {
        QImage red(3, 2, QImage::Format_RGB32);
        red.fill(Qt::red);
        QApplication::clipboard()->setImage(red);
        QVERIFY(m_commands.isEnabled(Paste));
        QVERIFY(m_commands.invoke(Paste));
        QCOMPARE(titles(), QStringList{"صورة من الحافظة 1"});
        QApplication::clipboard()->clear();
        // The counter goes up before the clipboard is read, so this paste uses up number 2 without
        // making a window, and the next picture gets 3.
        m_viewer->paste(); // nothing there: the number is used all the same
        QCOMPARE(titles().size(), 1);
        QApplication::clipboard()->setImage(red);
        m_viewer->paste();
        QCOMPARE(titles().last(), QStringLiteral("صورة من الحافظة 3"));
        const CDemoView *view = m_viewer->activeView();
        // The last pixel of the 3 x 2 picture, so the whole of it has arrived and not just its
        // first row.
        QCOMPARE(ImageFixture::at(view->document()->image(), 2, 1), (ImageFixture::Rgb{255, 0, 0}));
    }

    void cropTakesTheSelectedRectangle()
    {
        CDemoView *view = picture();
        // Cropping needs a selection. It becomes available after the drag below.
        QVERIFY(!m_commands.isEnabled(Crop));
        QVERIFY(m_commands.invoke(ToolTracker));
        // A drag from (1, 1) to (3, 2) includes both end pixels: columns 1 to 3 and rows 1 to 2,
        // so 3 x 2.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, view->toViewport({1, 1}));
        QTest::mouseMove(view->viewport(), view->toViewport({3, 2}));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, view->toViewport({3, 2}));
        QVERIFY(m_commands.isEnabled(Crop));
        QVERIFY(m_commands.invoke(Crop));
        view->document()->waitForOperation();
        QCOMPARE(int(view->document()->image().columns()), 3);
        QCOMPARE(int(view->document()->image().rows()), 2);
        // The new corner is the old pixel (1, 1), with red 1 * 40 and green 1 * 60.
        QCOMPARE(ImageFixture::at(view->document()->image(), 0, 0), (ImageFixture::Rgb{40, 60, 90}));
    }

    void shiftDragSelectsARectangleThatCtrlRightDragMoves()
    {
        CDemoView *view = picture(40, 30);
        QVERIFY(m_commands.invoke(ToolSelect));
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, view->toViewport({5, 5}));
        QTest::mouseMove(view->viewport(), view->toViewport({14, 9}));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, view->toViewport({14, 9}));
        const QList<QPoint> selected = view->document()->selection;
        // A rectangle is kept as a closed outline: four corners, with the first repeated at the
        // end.
        QCOMPARE(selected.size(), 5);
        QCOMPARE(selected.constFirst(), QPoint(5, 5));
        QCOMPARE(selected.constFirst(), selected.constLast());
        QTest::mousePress(view->viewport(), Qt::RightButton, Qt::ControlModifier, view->toViewport({8, 7}));
        QTest::mouseMove(view->viewport(), view->toViewport({11, 9}));
        QTest::mouseRelease(view->viewport(), Qt::RightButton, Qt::ControlModifier, view->toViewport({11, 9}));
        // The drag goes from (8, 7) to (11, 9), a shift of 3 and 2, which takes the corner from
        // (5, 5) to (8, 7). That this is also the point where the drag began is a coincidence of
        // the numbers.
        QCOMPARE(view->document()->selection.constFirst(), QPoint(8, 7));
        QVERIFY(m_commands.invoke(Crop));
        view->document()->waitForOperation();
        // Moving keeps the size: columns 5 to 14 are 10, rows 5 to 9 are 5.
        QCOMPARE(int(view->document()->image().columns()), 10);
        QCOMPARE(int(view->document()->image().rows()), 5);
    }

    void cropOfATurnedRectangleComesOutUpright()
    {
        CDemoView *view = picture(10, 10);
        // Four pixels down and two across, its first side pointing down the picture.
        view->document()->selection = {{5, 1}, {5, 5}, {3, 5}, {3, 1}, {5, 1}};
        QVERIFY(m_commands.invoke(Crop));
        view->document()->waitForOperation();
        // The first side of the outline becomes the width: from (5, 1) to (5, 5) is 4, and the
        // second side, from (5, 5) to (3, 5), gives the height 2. Taking the upright bounds
        // instead would give 2 x 4.
        QCOMPARE(int(view->document()->image().columns()), 4);
        QCOMPARE(int(view->document()->image().rows()), 2);
    }

    void transparencyPickedByClick()
    {
        CDemoView *view = picture();
        QVERIFY(!m_commands.isEnabled(RemoveTransparency));
        QVERIFY(m_commands.invoke(SetTransparency));
        // The click picks the colour (80, 60, 90), which becomes transparent. The neighbour on the
        // right has red 120 and stays opaque, so similar colours are not taken along.
        clickAt(view, {2, 1});
        QCOMPARE(ImageFixture::alphaAt(view->document()->image(), 2, 1), 0);
        QCOMPARE(ImageFixture::alphaAt(view->document()->image(), 3, 1), 255);
        QCOMPARE(view->document()->undoSteps(), 1);
        QVERIFY(m_commands.isEnabled(RemoveTransparency));
    }

    void zoomToolClicks()
    {
        CDemoView *view = picture(60, 40);
        QVERIFY(m_commands.invoke(ToolZoom));
        clickAt(view, {10, 10});
        QCOMPARE(view->document()->zoom, 1.5);
        // The same picture pixel lies elsewhere in the window after the first click. clickAt()
        // works out its position anew, so the right button zooms out again from the same spot.
        clickAt(view, {10, 10}, Qt::RightButton);
        QCOMPARE(view->document()->zoom, 1.0);
    }

    void textToolDrawsAtTheClick()
    {
        CDemoView *view = picture(120, 60);
        m_textTool.cornerRadius = 0; // a square box, so its corner is where the click was
        chooseTextTool(QStringLiteral("نص"));
        // The command merely arms the tool once its dialog is accepted. Nothing is drawn until the
        // click.
        QCOMPARE(view->document()->tool, ImageTool::Text);
        // A copy to compare with. Later changes to the document's image do not reach it.
        const Magick::Image before = view->document()->image();
        clickAt(view, {10, 10});
        QCOMPARE(view->document()->undoSteps(), 1);
        QCOMPARE(view->document()->tool, ImageTool::Move); // the tool ends after one text
        // The background box (dark green by default) starts at the clicked point.
        QCOMPARE(ImageFixture::at(view->document()->image(), 12, 12), (ImageFixture::Rgb{0x20, 0x60, 0}));
        // One point before the box and one far behind it, so drawing is confined to the box and
        // the rest of the picture is kept.
        QCOMPARE(ImageFixture::at(view->document()->image(), 5, 5), ImageFixture::at(before, 5, 5));
        QCOMPARE(ImageFixture::at(view->document()->image(), 110, 55), ImageFixture::at(before, 110, 55));
    }

    // A scanned gray page opens as it came from the scanner; text drawn on it keeps its colour,
    // and the page stays as scanned around it.
    void textOnAScannedGrayPageIsInColour()
    {
        // One gray byte per pixel, a format that cannot express the green of the text box. Drawing
        // therefore has to turn the page into a colour picture first.
        QImage page(120, 60, QImage::Format_Grayscale8);
        page.fill(QColor(200, 200, 200));
        CDemoView *view = m_viewer->newDocument(page, QStringLiteral("Acquired Image 1"));
        QCOMPARE(view->document()->pictureSize(), QSize(120, 60));
        // Set again, because the text tool settings are shared between tests and not reset.
        m_textTool.cornerRadius = 0;
        chooseTextTool(QStringLiteral("نص"));
        clickAt(view, {10, 10});
        QCOMPARE(view->document()->undoSteps(), 1);
        QCOMPARE(ImageFixture::at(view->document()->image(), 12, 12), (ImageFixture::Rgb{0x20, 0x60, 0}));
        QCOMPARE(ImageFixture::at(view->document()->image(), 110, 55), (ImageFixture::Rgb{200, 200, 200}));
        // Undo brings back the scanned gray under the box as well.
        QVERIFY(m_commands.invoke(Undo));
        QCOMPARE(ImageFixture::at(view->document()->image(), 12, 12), (ImageFixture::Rgb{200, 200, 200}));
    }

    void histogramBarFollowsTheActivePicture()
    {
        picture(6, 4);
        CHistogramBar *bar = m_viewer->histogramBar();
        QVERIFY(bar->isHidden());
        // While the bar is hidden nothing is counted, so its maximum is 0.
        QCOMPARE(bar->histogram().maximum, quint64(0));
        // The qualified name is needed, as Histogram is also a name at global scope.
        QVERIFY(m_commands.invoke(ImageCommandId::Histogram));
        QVERIFY(!bar->isHidden());
        // The maximum is the tallest count of a single level: 6 * 4 = 24 pixels share blue 90,
        // more than share any one red or green level.
        QCOMPARE(bar->histogram().maximum, quint64(24)); // blue 90 in every pixel
        for (int channel = 0; channel < 4; ++channel)
            QVERIFY(bar->isChannelShown(channel));
        QVERIFY(bar->isLogarithmic());
        QVERIFY(m_commands.invoke(ImageCommandId::Histogram));
        // Closing the bar also drops its counts.
        QCOMPARE(bar->histogram().maximum, quint64(0));
    }

    void histogramCurveHeights_data()
    {
        QTest::addColumn<quint64>("count");
        QTest::addColumn<quint64>("maximum");
        QTest::addColumn<bool>("logarithmic");
        QTest::addColumn<int>("y");
        // A drawing area 250 high: the curve runs from y = 240 (no pixels) up to y = 40.
        QTest::newRow("linear empty") << quint64(0) << quint64(100) << false << 240;
        QTest::newRow("linear full") << quint64(100) << quint64(100) << false << 40;
        QTest::newRow("linear half") << quint64(50) << quint64(100) << false << 140;
        // The logarithmic rows work with count + 1, so that zero pixels have a logarithm: log 10 /
        // log 100 is one half for 9 of 99, and 240 - 200 / 2 = 140. On a linear scale the same 9
        // would lie close to the bottom.
        QTest::newRow("log full") << quint64(99) << quint64(99) << true << 40;
        QTest::newRow("log a tenth is half way") << quint64(9) << quint64(99) << true << 140;
        QTest::newRow("log empty") << quint64(0) << quint64(99) << true << 240;
    }
    void histogramCurveHeights()
    {
        QFETCH(quint64, count);
        QFETCH(quint64, maximum);
        QFETCH(bool, logarithmic);
        QFETCH(int, y);
        QCOMPARE(CHistogramBar::curveY(count, maximum, 250, logarithmic), y);
    }

    // ImageMagick's pixel cache runs out in ordinary work with scanned pages. Each way there
    // runs in a child process with a small cache, so that a program that aborts shows up as a
    // failure here instead of ending the test run; pages are scaled down with the cache.
    void survivesTheMemoryPaths_data()
    {
        QTest::addColumn<int>("path");
        QTest::newRow("two scans lightened 9 times each") << 0;
        QTest::newRow("feeder batches with the histogram bar open") << 1;
        QTest::newRow("mouse moved over many scanned pages") << 2;
    }
    void survivesTheMemoryPaths()
    {
        QFETCH(int, path);
        // The first pass, in the normal test run, starts this same program again for the current
        // row and judges how it ends. The variable tells the child to take the other way,
        // otherwise it would start children without end.
        if (qEnvironmentVariableIsEmpty("MARQELO_MEMORY_CHILD")) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("MARQELO_MEMORY_CHILD"), QStringLiteral("1"));
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::MergedChannels);
            // The argument names the function and the data row, so the child runs this one case
            // and nothing else.
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("survivesTheMemoryPaths:%1").arg(QString::fromUtf8(QTest::currentDataTag()))});
            // Two minutes, so that a child that hangs is reported as a failure.
            QVERIFY(child.waitForFinished(120000));
            const QByteArray output = child.readAll();
            // An abort shows as an abnormal exit and a failed check in the child as a non-zero
            // code. The child's output becomes the message in both cases.
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
            return;
        }
        // A page of 620 x 877 takes 4.35 MB of cache at 16 bits a channel: the cache holds
        // one page in memory and five on disk.
        Magick::ResourceLimits::memory(8 * 1024 * 1024);
        // The limits hold for the whole process, which is another reason for the child. Two pages
        // would need 2 * 4,349,920 = 8,699,840 bytes, more than the 8,388,608 allowed; 24 MB on
        // disk take five pages but not six.
        Magick::ResourceLimits::map(8 * 1024 * 1024);
        Magick::ResourceLimits::disk(24 * 1024 * 1024);
        const auto scan = [](int number, int width = 620, int height = 877) {
            QImage page(width, height, QImage::Format_RGB888);
            // Red depends on the page number, 101 for page 1 and 120 for page 20, so a mixed-up
            // page is noticed.
            page.fill(QColor(100 + number % 50, 120, 140));
            return page;
        };
        const QString noMemory = MemoryBudget::notEnoughMemory();
        if (path == 0) {
            QList<CDemoView *> pages = {m_viewer->newDocument(scan(1), QStringLiteral("Acquired Image 1")),
                                        m_viewer->newDocument(scan(2), QStringLiteral("Acquired Image 2"))};
            for (CDemoView *page : pages) {
                // The command acts on the active window, and after the loop above that would be
                // the second page both times.
                m_mdi->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(page->parentWidget()));
                for (int step = 0; step < 9; ++step) {
                    const int before = ImageFixture::at(page->document()->image(), 10, 10).r;
                    m_informed.clear();
                    QVERIFY(m_commands.invoke(32809)); // Lighten
                    page->document()->waitForOperation();
                    const int after = ImageFixture::at(page->document()->image(), 10, 10).r;
                    // With so little cache a step may be refused, and both outcomes pass: 20
                    // brighter without a message, or unchanged with one. A silent failure does
                    // not. From 101 the eighth step reaches 241 + 20 = 261, capped at 255.
                    if (m_informed.isEmpty())
                        QCOMPARE(after, std::min(255, before + 20));
                    else
                        QCOMPARE(after, before); // refused, and said so
                }
                // Older steps may be given up to save memory, but at least one has to stay.
                QVERIFY(page->document()->canUndo());
            }
            // A page the cache cannot hold at all is refused and stays as it is.
            CDemoView *large = m_viewer->newDocument(scan(3, 2000, 2000), QStringLiteral("Acquired Image 3"));
            // 2000 x 2000 pixels at 8 bytes are 32,000,000 bytes, more than the disk limit of
            // 25,165,824, so this page fits nowhere.
            m_informed.clear();
            m_commands.invoke(32809);
            large->document()->waitForOperation();
            QCOMPARE(m_informed, QStringList{noMemory});
            // Read through picture(), the page as it was scanned, since holding it in the pixel
            // cache is exactly what cannot be done here.
            QCOMPARE(QColor(large->document()->picture().pixel(10, 10)), QColor(103, 120, 140));
            QCOMPARE(large->document()->undoSteps(), 0);
        } else if (path == 1) {
            // The bar is opened before the pages arrive, so it has to follow them one after
            // another. Together the 20 pages need about 87 MB, far beyond the limits.
            QVERIFY(m_commands.invoke(ImageCommandId::Histogram));
            for (int number = 1; number <= 20; ++number)
                m_viewer->newDocument(scan(number), QStringLiteral("Acquired Image %1").arg(number));
            // The bar shows the last page: every pixel at red 120.
            QCOMPARE(m_viewer->histogramBar()->histogram().counts[::Histogram::Red][120], quint64(620 * 877));
            QVERIFY(m_informed.isEmpty());
        } else {
            QString message;
            for (int number = 1; number <= 20; ++number) {
                CDemoView *page = m_viewer->newDocument(scan(number), QStringLiteral("Acquired Image %1").arg(number));
                connect(page, &CDemoView::pixelMessage, this, [&message](const QString &text) { message = text; });
                // The column is the page number, so the expected text differs from page to page
                // and a message left from the previous one cannot pass.
                QTest::mouseMove(page->viewport(), page->toViewport({number, 7}));
                QTRY_COMPARE(message, QStringLiteral("x: %1 y: 7  idx: 0  RGBA: (%2, 120, 140, 255)").arg(number).arg(100 + number % 50));
                // Reading the pixel under the mouse must leave the page itself intact, however
                // many pages are open.
                QCOMPARE(QColor(page->document()->picture().pixel(number, 7)), QColor(100 + number % 50, 120, 140));
            }
            QVERIFY(m_informed.isEmpty());
        }
        QCOMPARE(m_mdi->subWindowList().size() > 0, true);
    }

    void captureListStartsWithTheDesktop()
    {
        CCaptureDlg dialog(m_frame);
        QCOMPARE(dialog.list()->item(0)->text(), QStringLiteral("سطح المكتب"));
        // The first entry is also preselected, so accepting at once captures the desktop, which is
        // marked by window 0.
        QCOMPARE(dialog.list()->currentRow(), 0);
        QCOMPARE(dialog.chosen().window, quint64(0));
        QCOMPARE(dialog.entries().size(), 1); // the offscreen platform shows no other windows
    }

    void dialogsShowTheirTextsWhole()
    {
        const ImageCommand *rotate = ImageCommands::find(32779);
        // The parameters are built for a given picture, so a small fixture is supplied although no
        // operation runs.
        COperationDlg operation(rotate->text, rotate->params(ImageFixture::solid(4, 4, {})), m_frame);
        QString text;
        int size = 24;
        CTextToolDlg textTool(m_textTool, text, size, m_frame);
        CCaptureDlg capture(m_frame);
        const ImageCommand *fft = ImageCommands::find(32880);
        COperationDlg fftChoice(fft->text, fft->params(ImageFixture::solid(4, 4, {})), m_frame);
        for (QWidget *window : std::initializer_list<QWidget *>{&operation, &textTool, &capture, &fftChoice}) {
            // Sizes are final once the window is shown, so cut-off texts can be looked for only
            // after that.
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            const QStringList cut = WidgetFit::cutTexts(window);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
            for (COperationDlg *dialog : {&operation, &fftChoice})
                for (QWidget *field : dialog->fields())
                    QVERIFY(!field->accessibleName().isEmpty());
            // Buttons may show just an icon, so they too need a name that a screen reader can
            // speak.
            for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
                QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->text()));
        }
        // The bar belongs to the frame and starts hidden. It is shown directly, as its texts are
        // checked here and not its counts.
        m_viewer->histogramBar()->show();
        const QStringList cut = WidgetFit::cutTexts(m_viewer->histogramBar());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestViewerCommands)
#include "tst_viewercommands.moc"
