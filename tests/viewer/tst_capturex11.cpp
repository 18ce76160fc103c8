/*
 * Copies real windows of a running X session and compares the pixels and the stacking order with
 * what was put on the screen. One scene is built for the whole run: the frame in the top left
 * corner, a red target window, and a blue window shown later over the target's middle. The tests
 * share that scene and one ViewerCommands, whose captures are numbered in their titles, so they
 * depend on running in the declared order.
 */
#include "CCaptureDlg.h"
#include "CDemoView.h"
#include "CommandTable.h"
#include "ImageFixture.h"
#include "ViewerCommands.h"
#include "WindowList.h"
#include "X11Windows.h"

#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
// A plain top-level window of one colour.
std::unique_ptr<QWidget> colouredWindow(const QString &title, const QRect &geometry, const QColor &colour)
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(title);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, colour);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    // Without a window manager to place or frame it, the window sits exactly here, and the pixel
    // checks below count on that.
    window->setGeometry(geometry);
    return window;
}

// A smaller index means nearer to the top, as the list runs from the topmost window down; -1 means
// the window is not listed.
qsizetype indexOf(const QList<TopLevelWindow> &windows, const QWidget *widget)
{
    for (qsizetype i = 0; i < windows.size(); ++i)
        if (windows[i].id == widget->winId())
            return i;
    return -1;
}
} // namespace

// Capturing windows of a real X session (an Xvfb of 1280 x 900 without a window manager):
// the dialog lists them by title, and the copy shows the window whole even when another
// window covered it, which is back on top afterwards.
class TestCaptureX11 : public QObject
{
    Q_OBJECT

    QMainWindow *m_frame = nullptr;
    CommandTable m_commands;
    ViewerCommands *m_viewer = nullptr;
    std::unique_ptr<QWidget> m_target, m_cover;
    QStringList m_informed;

private Q_SLOTS:
    void initTestCase()
    {
        // A failure in initTestCase() makes QtTest skip the other tests, so nothing is captured on
        // another platform.
        QVERIFY2(X11Windows::available(), "runs on the xcb platform");
        m_frame = new QMainWindow;
        m_frame->setWindowTitle(QStringLiteral("الإطار"));
        auto *mdi = new QMdiArea(m_frame);
        mdi->setViewMode(QMdiArea::TabbedView);
        m_frame->setCentralWidget(mdi);
        m_frame->setGeometry(0, 0, 250, 150);
        ViewerCommands::Services services;
        services.frame = m_frame;
        services.mdiArea = mdi;
        services.commands = &m_commands;
        services.showPane = [](int, const QString &) {};
        services.showMessage = [](const QString &) {};
        services.action = [](int) { return nullptr; };
        services.refresh = [] {};
        services.canPrint = [] { return true; };
        // The frame is the parent and deletes this object, so cleanupTestCase() does not delete it
        // separately.
        m_viewer = new ViewerCommands(services, m_frame);
        // Messages are collected here, and desktopIsTheWholeScreen() expects that none has come by
        // then.
        m_viewer->inform = [this](const QString &message) { m_informed << message; };
        m_viewer->registerCommands();
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame));

        // The target, and a second window shown after it, partly over it.
        m_target = colouredWindow(QStringLiteral("نافذة الالتقاط"), QRect(300, 200, 200, 120), QColor(220, 30, 30));
        // The target is waited for before the cover is shown, because without a window manager the
        // window mapped later lies on top.
        m_target->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_target.get()));
        // In the target's own coordinates the cover takes x 50 to 149 and y 30 to 89, so point
        // (100, 60) is hidden while the corners stay visible.
        m_cover = colouredWindow(QStringLiteral("الغطاء"), QRect(350, 230, 100, 60), QColor(30, 30, 220));
        m_cover->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_cover.get()));
    }

    void cleanupTestCase()
    {
        m_target.reset();
        m_cover.reset();
        delete m_frame;
    }

    void dialogListsTheSessionsWindows()
    {
        CCaptureDlg dialog(m_frame);
        const QList<CCaptureDlg::Entry> &entries = dialog.entries();
        QVERIFY(!entries.isEmpty());
        // Id 0 marks the entry for the whole desktop, which comes first and is selected when the
        // dialog opens.
        QCOMPARE(entries.first().window, quint64(0));
        QCOMPARE(dialog.list()->currentRow(), 0);
        QStringList titles;
        for (const CCaptureDlg::Entry &entry : entries)
            titles << entry.title;
        const qsizetype target = titles.indexOf(m_target->windowTitle());
        const qsizetype cover = titles.indexOf(m_cover->windowTitle());
        // Greater than 0 and not just found: indexOf() gives -1 for a missing title, and row 0 is
        // the desktop.
        QVERIFY2(target > 0 && cover > 0, qPrintable(titles.join(QStringLiteral(" | "))));
        QVERIFY(cover < target); // topmost first
        QVERIFY(titles.contains(m_frame->windowTitle())); // the bottom-most window too
        QCOMPARE(entries[target].window, quint64(m_target->winId()));
        QCOMPARE(entries[target].rect, m_target->frameGeometry());
    }

    void capturedWindowIsWholeAndStackingIsKept()
    {
        const QList<TopLevelWindow> listed = WindowList::capturable(X11Windows::enumerate());
        const qsizetype at = indexOf(listed, m_target.get());
        QVERIFY(at >= 0);
        const TopLevelWindow &window = listed[at];
        CDemoView *view = m_viewer->captureWindow({window.title, window.area, window.id});
        QVERIFY(view);
        // The first capture of the run. The later tests expect 2 and 3, so a capture added before
        // them shifts their titles.
        QCOMPARE(view->document()->title(), QStringLiteral("صورة ملتقطة 1"));
        const Magick::Image &image = view->document()->image();
        QCOMPARE(int(image.columns()), 200);
        QCOMPARE(int(image.rows()), 120);
        const ImageFixture::Rgb red{220, 30, 30};
        // The corner and the part the other window covered.
        QCOMPARE(ImageFixture::at(image, 5, 5), red);
        // This point lay under the blue cover; blue here would mean that the screen was copied
        // without raising the target.
        QCOMPARE(ImageFixture::at(image, 100, 60), red);
        // The last pixel of a 200 x 120 picture, which shows that the copy is neither shifted nor
        // cut short.
        QCOMPARE(ImageFixture::at(image, 199, 119), red);

        const QList<TopLevelWindow> after = X11Windows::enumerate();
        // Raising the target for the copy must be undone, so the cover is again above it.
        QVERIFY(indexOf(after, m_cover.get()) < indexOf(after, m_target.get()));
        QVERIFY(indexOf(after, m_frame) < indexOf(after, m_cover.get())); // the frame in front
    }

    void desktopIsTheWholeScreen()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(screen.size(), QSize(1280, 900));
        CDemoView *view = m_viewer->captureWindow({QStringLiteral("سطح المكتب"), screen, 0});
        QVERIFY(view);
        QCOMPARE(view->document()->title(), QStringLiteral("صورة ملتقطة 2"));
        QCOMPARE(int(view->document()->image().columns()), 1280);
        QCOMPARE(int(view->document()->image().rows()), 900);
        // Screen point (320, 210) is inside the target, which starts at (300, 200), but left of
        // the cover, which starts at x 350, and clear of the 250 x 150 frame.
        QCOMPARE(ImageFixture::at(view->document()->image(), 320, 210), (ImageFixture::Rgb{220, 30, 30}));
        QVERIFY(m_informed.isEmpty());
    }

    void commandCopiesTheDesktopWithoutItsDialog()
    {
        // The dialog is moved over the target window and confirmed with "Desktop" chosen.
        QRect dialogArea;
        // invoke() below does not return while the modal dialog is open, so this is queued
        // beforehand and runs inside the dialog's own event loop. Capturing locals by reference
        // works because the test function is still on the stack then.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<CCaptureDlg *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->move(305, 205);
            // Events are processed meanwhile, so the dialog is really drawn over the target before
            // it is confirmed.
            QTest::qWait(200);
            // Taken before accept(), while the dialog is still open at its new place.
            dialogArea = dialog->frameGeometry();
            dialog->accept();
        });
        QVERIFY(m_commands.invoke(ImageCommandId::Capture));
        // Proves that the dialog did cover the point sampled below; otherwise a red pixel there
        // would say nothing about the dialog being gone.
        QVERIFY(dialogArea.contains(QPoint(310, 310)));
        const CDemoDoc *doc = m_viewer->activeDocument();
        QVERIFY(doc);
        QCOMPARE(doc->title(), QStringLiteral("صورة ملتقطة 3"));
        // Point (310, 310) is in the target, left of the cover. Red means the dialog had vanished
        // and the target was redrawn before the screen was copied.
        QCOMPARE(ImageFixture::at(doc->image(), 310, 310), (ImageFixture::Rgb{220, 30, 30}));
    }
};

QTEST_MAIN(TestCaptureX11)
#include "tst_capturex11.moc"
