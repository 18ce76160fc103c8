#include "CScannerLink.h"
#include "SaneTestBackend.h"
#include "ScanBatch.h"

#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <memory>
#include <pthread.h>
#include <thread>
#include <unistd.h>

// The link to SANE against the simulated scanners of SANE's test backend: feeder batches,
// the open device kept between acquisitions, the default source, device failures in the
// middle of a batch, and the conversion of every frame layout into a picture.
class TestScannerLink : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    // Loaded once and then only copied, so a wrapped call lasts no longer than the test that made
    // it.
    SaneCalls m_sane;

    // What one acquisition delivered: the pages in order of arrival and the result signalled at
    // its end.
    struct Batch
    {
        QList<QImage> pages;
        ScanBatchResult result;
    };

    // Runs one acquisition to its end.
    static bool runBatch(CScannerLink &link, Batch *batch)
    {
        // The spy is connected before the scan starts, so it also holds the result, which is read
        // from the signal's first argument below.
        QSignalSpy finished(&link, &CScannerLink::batchFinished);
        // Ties the page connection to this call. Without it, a second batch on the same link would
        // add its pages to the first batch's list too, through a pointer that may no longer be
        // valid.
        QObject context;
        QObject::connect(&link, &CScannerLink::pageAcquired, &context, [batch](const QImage &page) {
            batch->pages.append(page);
        });
        // A refused acquisition returns at once, as no end would ever be signalled. False
        // therefore means refused or not ended within 60 seconds, while a batch stopped by a
        // device failure still returns true.
        if (!link.acquire())
            return false;
        if (!finished.wait(60000))
            return false;
        batch->result = finished.first().first().value<ScanBatchResult>();
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The result travels as a signal argument and is read back from a QVariant, which needs
        // the type to be known to Qt.
        qRegisterMetaType<ScanBatchResult>();
        QVERIFY(useSaneTestBackend(m_config));
        m_sane = SaneCalls::load();
        QVERIFY2(m_sane.isComplete(), "libsane.so.1 is needed (package libsane1)");
    }

    void feederBatchTakesEveryPageInChosenMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("format");
        QTest::newRow("colour") << QStringLiteral("Color") << int(QImage::Format_RGB888);
        QTest::newRow("gray") << QStringLiteral("Gray") << int(QImage::Format_Grayscale8);
    }

    // The size follows from the resolution: 80 / 25.4 * 100 = 314.96 and 100 / 25.4 * 100 =
    // 393.70, both cut to whole pixels.
    void feederBatchTakesEveryPageInChosenMode()
    {
        QFETCH(QString, mode);
        QFETCH(int, format);
        CScannerLink link(m_sane);
        QVERIFY(link.start());
        link.setChoice({QStringLiteral("test:0"), mode, 100});
        Batch batch;
        QVERIFY(runBatch(link, &batch));
        // The simulated feeder holds ten pages of 80 x 100 mm: 314 x 393 pixels at 100 dpi.
        QCOMPARE(batch.pages.size(), 10);
        QCOMPARE(batch.result.pages, 10);
        // Running out of paper after the tenth page is the normal end of a batch and must not be
        // reported as a failure.
        QVERIFY(batch.result.message.isEmpty());
        QVERIFY(!batch.result.cancelled);
        for (const QImage &page : std::as_const(batch.pages)) {
            QCOMPARE(int(page.format()), format);
            QCOMPARE(page.size(), QSize(314, 393));
        }
    }

    // A scanner switched on while the program runs: SANE's backends look for devices when SANE
    // starts, so the list shows it only after looking again from the start.
    void rescanFindsAScannerSwitchedOnMeanwhile()
    {
        const auto devices = [this](int count) {
            QFile conf(m_config.filePath(QStringLiteral("test.conf")));
            return conf.open(QIODevice::WriteOnly | QIODevice::Truncate)
                && conf.write(QByteArray("number_of_devices ") + QByteArray::number(count) + '\n') > 0;
        };
        const auto restore = qScopeGuard([&] { devices(2); });
        CScannerLink link(m_sane);
        QVERIFY(link.start());
        QCOMPARE(link.sources().size(), 2);
        QVERIFY(devices(3));
        QCOMPARE(link.sources().size(), 2); // SANE has not looked again
        const QList<ScanSource> found = link.rescan();
        QCOMPARE(found.size(), 3);
        QCOMPARE(found.last().name, QStringLiteral("test:2"));
        QVERIFY(link.isAvailable());
        // It still scans, from the device chosen.
        link.selectSource({QStringLiteral("test:2"), QStringLiteral("Gray"), 75, {}});
        Batch batch;
        QVERIFY(runBatch(link, &batch));
        QVERIFY(!batch.pages.isEmpty());
    }

    void secondAcquisitionReusesOpenDevice()
    {
        SaneCalls calls = m_sane;
        QStringList opened;
        calls.open = [&opened, real = m_sane.open](SANE_String_Const name, SANE_Handle *handle) {
            opened << QString::fromUtf8(name);
            return real(name, handle);
        };
        CScannerLink link(calls);
        QVERIFY(link.start());
        link.setChoice({QStringLiteral("test:1"), QStringLiteral("Gray"), 75});
        Batch first, second;
        QVERIFY(runBatch(link, &first));
        // The device stays open between batches; the single entry in the list of opened names
        // below confirms that the second batch used it again.
        QVERIFY(link.isSourceOpen());
        QVERIFY(runBatch(link, &second));
        QCOMPARE(opened, QStringList{QStringLiteral("test:1")});
        // The feeder is filled again for the next batch.
        QCOMPARE(second.pages.size(), 10);
    }

    void defaultIsRememberedDeviceWhileListed_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("expected");
        QTest::newRow("listed") << QStringLiteral("test:1") << QStringLiteral("test:1");
        // A name the test backend doesn't list, standing for a scanner that was unplugged: the
        // first listed one takes its place.
        QTest::newRow("gone") << QStringLiteral("fujitsu:libusb:001:004") << QStringLiteral("test:0");
        QTest::newRow("none") << QString() << QStringLiteral("test:0");
    }

    void defaultIsRememberedDeviceWhileListed()
    {
        QFETCH(QString, remembered);
        QFETCH(QString, expected);
        CScannerLink link(m_sane);
        QVERIFY(link.start());
        link.setChoice({remembered, QStringLiteral("Gray"), 75});
        QCOMPARE(link.chooseDefault().device, expected);
        // Holds in each row, also when the default had to fall back to the first scanner.
        QVERIFY(link.isDefaultChosen());
    }

    // A device failure on a page ends the batch with a message; the pages before stay.
    void deviceFailureEndsBatchKeepingPages_data()
    {
        QTest::addColumn<int>("failingPage");
        QTest::addColumn<int>("status");
        // Tells where the failure strikes: true when the page is started, false when its data is
        // read. This decides whether the sheet has left the feeder.
        QTest::addColumn<bool>("onStart");
        QTest::addColumn<QString>("message");
        QTest::newRow("jam while reading page 3") << 3 << int(SANE_STATUS_JAMMED) << false
                                                  << QStringLiteral("انحشر الورق في الماسح. الصفحات الممسوحة قبل ذلك باقية (2).");
        QTest::newRow("jam when starting page 4") << 4 << int(SANE_STATUS_JAMMED) << true
                                                  << QStringLiteral("انحشر الورق في الماسح. الصفحات الممسوحة قبل ذلك باقية (3).");
        // No page came before, so the message has no sentence about pages that were kept.
        QTest::newRow("i/o error on page 1") << 1 << int(SANE_STATUS_IO_ERROR) << false
                                             << QStringLiteral("انقطع الاتصال بالماسح.");
        QTest::newRow("cover opened on page 2") << 2 << int(SANE_STATUS_COVER_OPEN) << false
                                                << QStringLiteral("غطاء الماسح مفتوح. الصفحات الممسوحة قبل ذلك باقية (1).");
        // An empty feeder is a failure only when the batch got no page at all.
        QTest::newRow("empty feeder") << 1 << int(SANE_STATUS_NO_DOCS) << true
                                      << QStringLiteral("لا توجد أوراق في وحدة التغذية.");
    }

    void deviceFailureEndsBatchKeepingPages()
    {
        QFETCH(int, failingPage);
        QFETCH(int, status);
        QFETCH(bool, onStart);
        QFETCH(QString, message);
        SaneCalls calls = m_sane;
        int started = 0;
        int cancels = 0;
        calls.start = [&, real = m_sane.start](SANE_Handle h) {
            if (++started == failingPage && onStart)
                return SANE_Status(status);
            return real(h);
        };
        calls.read = [&, real = m_sane.read](SANE_Handle h, SANE_Byte *data, SANE_Int max, SANE_Int *length) {
            if (started == failingPage && !onStart) {
                *length = 0;
                return SANE_Status(status);
            }
            return real(h, data, max, length);
        };
        calls.cancel = [&, real = m_sane.cancel](SANE_Handle h) {
            ++cancels;
            real(h);
        };
        CScannerLink link(calls);
        QVERIFY(link.start());
        link.setChoice({QStringLiteral("test:0"), QStringLiteral("Gray"), 75});
        Batch batch;
        QVERIFY(runBatch(link, &batch));
        QCOMPARE(batch.pages.size(), failingPage - 1);
        QCOMPARE(batch.result.pages, failingPage - 1);
        QCOMPARE(batch.result.message, message);
        QCOMPARE(cancels, 1); // the device is left ready for the next batch
        QVERIFY(!link.isBusy());
        // ... and the next batch takes the sheets still in the feeder, on the same open device;
        // after a failure of the device itself (not of the paper) the device is opened anew,
        // and the simulated one comes back with a full feeder.
        const bool kept = ScanBatch::keepsDeviceOpen(SANE_Status(status));
        QCOMPARE(link.isSourceOpen(), kept);
        const int sheetsTaken = onStart ? failingPage - 1 : failingPage;
        started = -100;
        Batch next;
        QVERIFY(runBatch(link, &next));
        QCOMPARE(next.pages.size(), kept ? 10 - sheetsTaken : 10);
    }

    // The scanner's cable is pulled in the middle of a batch and put back: the old handle
    // answers nothing but I/O errors. The next acquisition works without a restart, and so
    // does choosing the same scanner again.
    void lostDeviceWorksAgainWithoutRestart()
    {
        SaneCalls calls = m_sane;
        SANE_Handle dead = nullptr;
        SANE_Handle lastHandle = nullptr;
        int started = 0;
        int opened = 0;
        bool pullCable = true;
        calls.open = [&, real = m_sane.open](SANE_String_Const name, SANE_Handle *handle) {
            ++opened;
            return real(name, handle);
        };
        calls.close = [&, real = m_sane.close](SANE_Handle h) {
            if (h == dead)
                dead = nullptr;
            real(h);
        };
        calls.start = [&, real = m_sane.start](SANE_Handle h) {
            return h == dead ? SANE_STATUS_IO_ERROR : (++started, real(h));
        };
        calls.getParameters = [&, real = m_sane.getParameters](SANE_Handle h, SANE_Parameters *p) {
            return h == dead ? SANE_STATUS_IO_ERROR : real(h, p);
        };
        calls.read = [&, real = m_sane.read](SANE_Handle h, SANE_Byte *data, SANE_Int max, SANE_Int *length) {
            lastHandle = h;
            if (pullCable && started == 2)
                dead = h;
            if (h == dead) {
                *length = 0;
                return SANE_STATUS_IO_ERROR;
            }
            return real(h, data, max, length);
        };
        CScannerLink link(calls);
        QVERIFY(link.start());
        const ScannerChoice choice{QStringLiteral("test:0"), QStringLiteral("Gray"), 75};
        link.setChoice(choice);
        Batch broken;
        QVERIFY(runBatch(link, &broken));
        QCOMPARE(broken.pages.size(), 1);
        QCOMPARE(broken.result.message, QStringLiteral("انقطع الاتصال بالماسح. الصفحات الممسوحة قبل ذلك باقية (1)."));
        pullCable = false;

        Batch again;
        QVERIFY(runBatch(link, &again));
        QVERIFY2(again.result.message.isEmpty(), qPrintable(again.result.message));
        QCOMPARE(again.pages.size(), 10);
        QCOMPARE(opened, 2);

        // Pulled and put back between two batches, and the same scanner chosen again: the
        // choice opens it anew.
        QVERIFY(link.isSourceOpen());
        dead = lastHandle;
        link.selectSource(choice);
        Batch chosen;
        QVERIFY(runBatch(link, &chosen));
        QVERIFY2(chosen.result.message.isEmpty(), qPrintable(chosen.result.message));
        QCOMPARE(chosen.pages.size(), 10);
        QCOMPARE(opened, 3);
    }

    // A scanner that stops answering in the middle of a call (the backend waiting for ever
    // for its own reader thread, a cable pulled at the wrong moment): the batch ends with a
    // message once the answer time has passed, the link is free at once, and when the device
    // answers again the worker left with it closes it, so that the next acquisition opens it
    // anew and works.
    void unansweringScannerEndsBatchWithMessage_data()
    {
        QTest::addColumn<QString>("stuckCall");
        QTest::addColumn<int>("onPage");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("message");
        const QString text = QStringLiteral("الماسح لا يستجيب. افصله عن الجهاز ثم أعد وصله وحاول مرة أخرى.");
        QTest::newRow("start of the first page") << QStringLiteral("start") << 1 << 0 << text;
        QTest::newRow("read of page 3") << QStringLiteral("read") << 3 << 2
                                        << text + QStringLiteral(" الصفحات الممسوحة قبل ذلك باقية (2).");
        QTest::newRow("cancel at the end of the batch") << QStringLiteral("cancel") << 0 << 10
                                                        << text + QStringLiteral(" الصفحات الممسوحة قبل ذلك باقية (10).");
        QTest::newRow("close of a lost device") << QStringLiteral("close") << 1 << 0 << text;
    }

    void unansweringScannerEndsBatchWithMessage()
    {
        QFETCH(QString, stuckCall);
        QFETCH(int, onPage);
        QFETCH(int, pages);
        QFETCH(QString, message);
        // Shared with the worker thread, which may still be inside a call when a check fails.
        struct Device
        {
            QSemaphore answers;
            std::atomic_bool stuck{false};
            std::atomic_int started{0};
            std::atomic_int closes{0};
            void hold()
            {
                if (!stuck.exchange(true))
                    answers.acquire();
            }
        };
        const auto device = std::make_shared<Device>();
        SaneCalls calls = m_sane;
        calls.start = [device, stuckCall, onPage, real = m_sane.start](SANE_Handle h) {
            if (++device->started == onPage && stuckCall == QLatin1String("start"))
                device->hold();
            return real(h);
        };
        calls.read = [device, stuckCall, onPage, real = m_sane.read](SANE_Handle h, SANE_Byte *data, SANE_Int max,
                                                                     SANE_Int *length) {
            if (device->started == onPage && stuckCall == QLatin1String("read"))
                device->hold();
            if (device->started == onPage && stuckCall == QLatin1String("close") && !device->stuck) {
                *length = 0;
                return SANE_STATUS_IO_ERROR; // the cable pulled: the device is closed
            }
            return real(h, data, max, length);
        };
        calls.cancel = [device, stuckCall, real = m_sane.cancel](SANE_Handle h) {
            if (stuckCall == QLatin1String("cancel"))
                device->hold();
            real(h);
        };
        calls.close = [device, stuckCall, real = m_sane.close](SANE_Handle h) {
            if (stuckCall == QLatin1String("close"))
                device->hold();
            real(h);
            ++device->closes;
        };
        CScannerLink link(calls);
        link.setTimeouts(1000, 1000);
        QVERIFY(link.start());
        link.setChoice({QStringLiteral("test:0"), QStringLiteral("Gray"), 75});
        Batch batch;
        const bool ended = runBatch(link, &batch);
        const auto answer = qScopeGuard([device] { device->answers.release(); });
        QVERIFY(ended);
        QVERIFY(device->stuck);
        QCOMPARE(batch.result.message, message);
        QCOMPARE(batch.result.pages, pages);
        QCOMPARE(batch.pages.size(), pages);
        QVERIFY(!link.isBusy());
        QVERIFY(!link.isSourceOpen());
        QCOMPARE(device->closes.load(), 0);

        device->answers.release();
        QTRY_COMPARE_WITH_TIMEOUT(device->closes.load(), 1, 30000);
        device->stuck = true; // answers from now on
        link.setTimeouts(CScannerLink::AnswerTimeout, CScannerLink::StopTimeout);
        Batch next;
        QVERIFY(runBatch(link, &next));
        QVERIFY2(next.result.message.isEmpty(), qPrintable(next.result.message));
        QCOMPARE(next.pages.size(), 10);
    }

    // The program ends while the scanner does not answer: ending the link waits a short while,
    // says why the batch stopped, and leaves the call to its thread.
    void endingWhileScannerIsStuckDoesNotWaitForIt()
    {
        struct Device
        {
            QSemaphore answers;
            std::atomic_bool reading{false};
            std::atomic_int closes{0};
        };
        const auto device = std::make_shared<Device>();
        SaneCalls calls = m_sane;
        calls.read = [device, real = m_sane.read](SANE_Handle h, SANE_Byte *data, SANE_Int max, SANE_Int *length) {
            if (!device->reading.exchange(true))
                device->answers.acquire();
            return real(h, data, max, length);
        };
        calls.close = [device, real = m_sane.close](SANE_Handle h) {
            real(h);
            ++device->closes;
        };
        const auto answer = qScopeGuard([device] { device->answers.release(); });
        ScanBatchResult result;
        {
            CScannerLink link(calls);
            link.setTimeouts(60000, 300); // the stop time, not the answer time, ends the wait
            QVERIFY(link.start());
            link.setChoice({QStringLiteral("test:0"), QStringLiteral("Gray"), 75});
            QSignalSpy finished(&link, &CScannerLink::batchFinished);
            QVERIFY(link.acquire());
            QTRY_VERIFY(device->reading);
            link.end();
            QCOMPARE(finished.size(), 1);
            result = finished.first().first().value<ScanBatchResult>();
            QVERIFY(!link.isAvailable());
        }
        QCOMPARE(result.message, ScanBatch::unansweredText(0));
        device->answers.release();
        QTRY_COMPARE_WITH_TIMEOUT(device->closes.load(), 1, 30000);
    }

    // After a batch, a write to a pipe whose reader is gone fails with an error, as anywhere in
    // the program, instead of ending it: SANE's thread helper sets SIGPIPE back to its
    // default action after every page.
    void writeToClosedPipeAfterBatchFails()
    {
        CScannerLink link(m_sane);
        QVERIFY(link.start());
        link.setChoice({QStringLiteral("test:0"), QStringLiteral("Gray"), 75});
        Batch batch;
        QVERIFY(runBatch(link, &batch));
        QCOMPARE(batch.pages.size(), 10);
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        ::close(ends[0]);
        errno = 0;
        const ssize_t written = ::write(ends[1], "x", 1);
        const int error = errno;
        ::close(ends[1]);
        QCOMPARE(written, ssize_t(-1));
        QCOMPARE(error, EPIPE);
    }

    // The backends ask for their reader threads to be cancellable at any instruction and cancel
    // them at the end of every page; a reader caught inside malloc or the loader died holding
    // their lock and the next page waited for ever. Whatever a backend asks, found as a
    // backend loaded at run time finds it, the cancellation stays deferred.
    void backendReaderThreadsStayDeferredCancellable()
    {
        using SetCancelType = int (*)(int, int *);
        const auto setCancelType = reinterpret_cast<SetCancelType>(::dlsym(RTLD_DEFAULT, "pthread_setcanceltype"));
        QVERIFY(setCancelType);
        int asked = -1;
        int inForce = -1;
        std::thread([&] {
            asked = setCancelType(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
            setCancelType(PTHREAD_CANCEL_DEFERRED, &inForce);
        }).join();
        QCOMPARE(asked, 0);
        QCOMPARE(inForce, int(PTHREAD_CANCEL_DEFERRED));
    }

    // A flatbed scanner with a feeder scans from the source chosen: one page from the glass,
    // every page from the feeder. The device reports the sources it offers.
    void chosenPaperSourceIsUsed_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("pages");
        QTest::newRow("glass") << QStringLiteral("Flatbed") << 1;
        QTest::newRow("feeder") << QStringLiteral("Automatic Document Feeder") << 10;
        QTest::newRow("none chosen: the feeder") << QString() << 10;
        QTest::newRow("one this scanner lacks: the feeder") << QStringLiteral("ADF Duplex") << 10;
    }
    void chosenPaperSourceIsUsed()
    {
        QFETCH(QString, source);
        QFETCH(int, pages);
        CScannerLink link(m_sane);
        QVERIFY(link.start());
        QCOMPARE(link.paperSources(QStringLiteral("test:0")),
                 (QStringList{QStringLiteral("Flatbed"), QStringLiteral("Automatic Document Feeder")}));
        QVERIFY(!link.isSourceOpen()); // asked and closed again
        link.setChoice({QStringLiteral("test:0"), QStringLiteral("Gray"), 75, source});
        Batch batch;
        QVERIFY(runBatch(link, &batch));
        QCOMPARE(batch.pages.size(), pages);
        QVERIFY(batch.result.message.isEmpty());
    }

    void cancelStopsAfterPagesAlreadyTaken()
    {
        SaneCalls calls = m_sane;
        int started = 0;
        // The wrapper has to be made before the link it cancels, so it reaches the link through
        // this pointer, set before the first scan.
        CScannerLink *linkPtr = nullptr;
        // The blocking call makes the moment exact: the cancel has been handled before page 2
        // starts in the backend. It works because start is called from another thread than the
        // link's own.
        calls.start = [&, real = m_sane.start](SANE_Handle h) {
            // The user presses the button while the second page is being scanned.
            if (++started == 2)
                QMetaObject::invokeMethod(linkPtr, &CScannerLink::cancel, Qt::BlockingQueuedConnection);
            return real(h);
        };
        CScannerLink link(calls);
        linkPtr = &link;
        QVERIFY(link.start());
        link.setChoice({QStringLiteral("test:0"), QStringLiteral("Gray"), 75});
        Batch batch;
        QVERIFY(runBatch(link, &batch));
        QVERIFY(batch.result.cancelled);
        QVERIFY(batch.result.message.isEmpty());
        // Page 2 is still started but not delivered; page 1 had been taken before the cancel and
        // stays.
        QCOMPARE(batch.pages.size(), 1);
    }

    void withoutSaneNothingHappens()
    {
        CScannerLink link(SaneCalls::load(QStringLiteral("marqelo-no-such-sane")));
        QVERIFY(!link.start());
        QVERIFY(!link.isAvailable());
        QVERIFY(link.sources().isEmpty());
        QVERIFY(!link.acquire());
        // Ending a link that never started has to be possible, as its owner may do so without
        // asking.
        link.end();
    }

    // Frames as backends deliver them: bytes_per_line may carry padding.
    void frameLayoutsBecomePictures_data()
    {
        // Enum values travel as int and are cast back to SANE_Frame where the parameters are
        // filled. An empty list of pixels means that no picture is expected.
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("bytesPerLine");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<QRgb>>("pixels"); // row by row
        const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
        // 0xA0 is 1010 0000 and gives black, white, black from the highest bit down; 0x40 is 0100
        // 0000 and gives the reverse. Each line has a second byte that belongs to no pixel. The
        // byte count is given because the zero bytes would otherwise end the data early.
        QTest::newRow("lineart: a set bit is black") << int(SANE_FRAME_GRAY) << 1 << 3 << 2 << 2
            << QByteArray("\xA0\x00\x40\x00", 4) << QList<QRgb>{black, white, black, white, black, white};
        QTest::newRow("gray 8") << int(SANE_FRAME_GRAY) << 8 << 2 << 1 << 2 << QByteArray("\x10\xF0", 2)
                                << QList<QRgb>{qRgb(16, 16, 16), qRgb(240, 240, 240)};
        const quint16 g16[2] = {0x1234, 0xFF00}; // machine byte order
        // Sixteen bits are scaled and not cut to the high byte: 0xFF00 is 65280, and 65280 / 257 =
        // 254.01, hence 0xFE and not 0xFF.
        QTest::newRow("gray 16") << int(SANE_FRAME_GRAY) << 16 << 2 << 1 << 4
                                 << QByteArray(reinterpret_cast<const char *>(g16), 4)
                                 << QList<QRgb>{qRgb(0x12, 0x12, 0x12), qRgb(0xFE, 0xFE, 0xFE)};
        // One pixel takes three bytes of the four in a line. If the 0xEE were not skipped, the
        // second pixel would start with it.
        QTest::newRow("rgb 8, padded lines") << int(SANE_FRAME_RGB) << 8 << 1 << 2 << 4
            << QByteArray("\x01\x02\x03\xEE\x04\x05\x06\xEE", 8) << QList<QRgb>{qRgb(1, 2, 3), qRgb(4, 5, 6)};
        const quint16 c16[3] = {0x0100, 0x8000, 0xFFFF};
        // The same scaling with rounding: 256 / 257 = 0.996 becomes 1, and 32768 / 257 = 127.5
        // becomes 0x80.
        QTest::newRow("rgb 16") << int(SANE_FRAME_RGB) << 16 << 1 << 1 << 6
                                << QByteArray(reinterpret_cast<const char *>(c16), 6) << QList<QRgb>{qRgb(1, 0x80, 0xFF)};
        // A line count of -1 is how SANE says that the height isn't known beforehand; three bytes
        // at one byte per line make three lines.
        QTest::newRow("unknown line count: lines from the data") << int(SANE_FRAME_GRAY) << 8 << 1 << -1 << 1
            << QByteArray("\x01\x02\x03", 3) << QList<QRgb>{qRgb(1, 1, 1), qRgb(2, 2, 2), qRgb(3, 3, 3)};
        // Three lines are announced, but three bytes at two per line fill only one; the odd byte
        // is dropped.
        QTest::newRow("short data: only whole lines") << int(SANE_FRAME_GRAY) << 8 << 2 << 3 << 2
            << QByteArray("\x01\x02\x03", 3) << QList<QRgb>{qRgb(1, 1, 1), qRgb(2, 2, 2)};
        QTest::newRow("depth 4 cannot be shown") << int(SANE_FRAME_GRAY) << 4 << 2 << 1 << 1
                                                 << QByteArray("\x12", 1) << QList<QRgb>{};
        QTest::newRow("no data") << int(SANE_FRAME_RGB) << 8 << 2 << 2 << 6 << QByteArray() << QList<QRgb>{};
    }

    void frameLayoutsBecomePictures()
    {
        QFETCH(int, format);
        QFETCH(int, depth);
        QFETCH(int, width);
        QFETCH(int, lines);
        QFETCH(int, bytesPerLine);
        QFETCH(QByteArray, data);
        QFETCH(QList<QRgb>, pixels);
        SANE_Parameters p{};
        p.format = SANE_Frame(format);
        p.last_frame = SANE_TRUE;
        p.depth = depth;
        p.pixels_per_line = width;
        p.lines = lines;
        p.bytes_per_line = bytesPerLine;
        const QImage image = ScanBatch::frameImage(p, data);
        if (pixels.isEmpty()) {
            QVERIFY(image.isNull());
            return;
        }
        QCOMPARE(image.width(), width);
        // Checks the height through the number of pixels, so the loop below can't read outside the
        // picture.
        QCOMPARE(image.width() * image.height(), pixels.size());
        for (int i = 0; i < pixels.size(); ++i)
            QCOMPARE(image.pixel(i % width, i / width), pixels.at(i));
    }

    // The planes come in the order red, green, blue: 0x0A, 0x14 and 0x1E are 10, 20 and 30, the
    // three parts of the first pixel.
    void threePassPlanesMakeOneColourPicture()
    {
        SANE_Parameters p{};
        p.depth = 8;
        p.pixels_per_line = 2;
        p.lines = 1;
        p.bytes_per_line = 2;
        const QByteArray planes[3] = {QByteArray("\x0A\x0B", 2), QByteArray("\x14\x15", 2), QByteArray("\x1E\x1F", 2)};
        const QImage image = ScanBatch::planesImage(p, planes);
        QCOMPARE(image.size(), QSize(2, 1));
        QCOMPARE(image.pixel(0, 0), qRgb(10, 20, 30));
        QCOMPARE(image.pixel(1, 0), qRgb(11, 21, 31));
    }

    // The simulated scanner's own three-pass mode, through the whole batch.
    void threePassScanThroughBackend()
    {
        SaneCalls calls = m_sane;
        bool set = false;
        // The first start is used as the moment when the device is open and no page has begun, and
        // the test has no handle of its own before that. The flag keeps the later starts from
        // setting the option again.
        calls.start = [&, real = m_sane.start](SANE_Handle h) {
            if (!set) { // switch the simulated scanner to three passes before its first page
                set = true;
                SANE_Int count = 0;
                // Option 0 holds the number of options, itself included, so the search for the
                // name begins at 1.
                m_sane.controlOption(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr);
                for (SANE_Int i = 1; i < count; ++i) {
                    const SANE_Option_Descriptor *d = m_sane.optionDescriptor(h, i);
                    if (d && d->name && qstrcmp(d->name, "three-pass") == 0) {
                        SANE_Bool on = SANE_TRUE;
                        m_sane.controlOption(h, i, SANE_ACTION_SET_VALUE, &on, nullptr);
                    }
                }
            }
            return real(h);
        };
        CScannerLink link(calls);
        QVERIFY(link.start());
        link.setChoice({QStringLiteral("test:0"), QStringLiteral("Color"), 75});
        Batch batch;
        QVERIFY(runBatch(link, &batch));
        // Still ten pages in full colour: the three passes of a page arrive as one picture and not
        // as three grey ones.
        QCOMPARE(batch.pages.size(), 10);
        QCOMPARE(batch.pages.first().format(), QImage::Format_RGB888);
    }
};

// QImage works without a GUI application, so these tests also run where there is no display.
QTEST_GUILESS_MAIN(TestScannerLink)
#include "tst_scannerlink.moc"
