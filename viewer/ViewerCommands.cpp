#include "ViewerCommands.h"

#include "CCaptureDlg.h"
#include "CDemoView.h"
#include "CHistogramBar.h"
#include "Histogram.h"
#include "COperationDlg.h"
#include "CPaletteDlg.h"
#include "CTextToolDlg.h"
#include "CardHandOver.h"
#include "CommandTable.h"
#include "ImageCommands.h"
#include "ImageFile.h"
#include "ImageFormats.h"
#include "ImageOperations.h"
#include "ImageStatus.h"
#include "MagickQt.h"
#include "MemoryBudget.h"
#include "PrintLayout.h"
#include "SaveCheck.h"
#include "ViewerPickers.h"
#include "WindowList.h"
#include "X11Windows.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>

using namespace ImageCommandId;

namespace {

const QString kCaption = QStringLiteral("Marqelo");

// Toolbar icons drawn from a short glyph, so that every button can be told apart.
QIcon glyphIcon(const QString &glyph)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(glyph.size() > 2 ? 10 : 16);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(40, 60, 110));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

// Small drawn icons for the commands no font glyph shows reliably.
QIcon drawnIcon(int id)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 60, 110), 2));
    switch (id) {
    case ImageCommandId::ToolZoom:
        painter.drawEllipse(QRectF(4, 4, 11, 11));
        painter.drawLine(QPointF(14, 14), QPointF(20, 20));
        break;
    case ImageCommandId::Paste:
        painter.drawRect(QRectF(5, 5, 14, 16));
        painter.fillRect(QRectF(9, 3, 6, 4), QColor(40, 60, 110));
        break;
    case ImageCommandId::Print:
        painter.drawRect(QRectF(3, 9, 18, 9));
        painter.drawRect(QRectF(7, 4, 10, 5));
        painter.drawRect(QRectF(7, 15, 10, 6));
        break;
    default:
        break;
    }
    return QIcon(pixmap);
}

QIcon iconFor(int id)
{
    QStyle *style = QApplication::style();
    switch (id) {
    case Open: return style->standardIcon(QStyle::SP_DialogOpenButton);
    case SaveAs: return style->standardIcon(QStyle::SP_DialogSaveButton);
    case Print: return drawnIcon(id);
    case Copy: return glyphIcon(QStringLiteral("⧉"));
    case Paste: return drawnIcon(id);
    case Undo: return glyphIcon(QStringLiteral("↶"));
    case Redo: return glyphIcon(QStringLiteral("↷"));
    case ZoomIn: return glyphIcon(QStringLiteral("+"));
    case ZoomOut: return glyphIcon(QStringLiteral("−"));
    case ZoomNormal: return glyphIcon(QStringLiteral("1:1"));
    case ToolMove: return glyphIcon(QStringLiteral("✥"));
    case ToolSelect: return glyphIcon(QStringLiteral("⬚"));
    case ToolTracker: return glyphIcon(QStringLiteral("▭"));
    case ToolZoom: return drawnIcon(id);
    case ToolText: return glyphIcon(QStringLiteral("T"));
    case About: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    default: return {};
    }
}

bool isAxisAlignedRectangle(const QList<QPoint> &points)
{
    if (points.size() != 5 || points.constFirst() != points.constLast())
        return false;
    return points[0].y() == points[1].y() && points[1].x() == points[2].x() && points[2].y() == points[3].y()
           && points[3].x() == points[0].x();
}

// The image's resolution in dots per inch (0 when it records none).
std::pair<double, double> dotsPerInch(const Magick::Image &image)
{
    double x = image.xResolution(), y = image.yResolution();
    if (image.resolutionUnits() == MagickCore::PixelsPerCentimeterResolution) {
        x *= 2.54;
        y *= 2.54;
    } else if (image.resolutionUnits() == MagickCore::UndefinedResolution) {
        x = y = 0;
    }
    return {x, y};
}

QString replaceQuestion(const QString &path)
{
    return QStringLiteral("الملف %1 موجود. هل تستبدل به هذه الصورة؟").arg(QDir::toNativeSeparators(path));
}

} // namespace

ViewerCommands::ViewerCommands(Services services, QObject *parent)
    : QObject(parent)
    , m_s(std::move(services))
{
    ImageFile::initialise();
    ask = [this](const QString &question) {
        return QMessageBox::question(m_s.frame, QStringLiteral("تأكيد"), question, QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes;
    };
    inform = [this](const QString &message) { QMessageBox::warning(m_s.frame, kCaption, message); };
    askSaveChoice = [this](const QString &question) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("تأكيد"), question, QMessageBox::NoButton, m_s.frame);
        QPushButton *overwrite = box.addButton(QStringLiteral("حفظ"), QMessageBox::AcceptRole);
        QPushButton *other = box.addButton(QStringLiteral("حفظ باسم..."), QMessageBox::ActionRole);
        QPushButton *cancel = box.addButton(QStringLiteral("إلغاء"), QMessageBox::RejectRole);
        overwrite->setAccessibleName(QStringLiteral("حفظ فوق الملف الأصلي"));
        other->setAccessibleName(QStringLiteral("حفظ باسم آخر"));
        cancel->setAccessibleName(QStringLiteral("إلغاء"));
        box.setDefaultButton(other);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == overwrite)
            return SaveChoice::Overwrite;
        return box.clickedButton() == other ? SaveChoice::SaveAs : SaveChoice::Cancel;
    };
    pickSavePath = [this](const QString &title, const QString &filter, QString *selected, const QString &proposed) {
        return ViewerPickers::savePath(m_s.frame, title, filter, selected, proposed);
    };
    pickOpenPath = [this](const QString &title, const QString &filter) {
        return ViewerPickers::openPath(m_s.frame, title, filter);
    };
    askValues = [this](const QString &title, const QList<ParamSpec> &params, QList<double> *values) {
        COperationDlg dialog(title, params, m_s.frame);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        *values = dialog.values();
        return true;
    };

    // The histogram bar floats near the frame's top right corner and starts hidden.
    m_histogramBar = new CHistogramBar(m_s.frame);
    m_histogramBar->setFloating(true);
    m_histogramBar->hide();
    if (m_s.frame) {
        const QRect frame = m_s.frame->frameGeometry();
        m_histogramBar->move(frame.right() - 300, frame.top() + 80);
    }
    connect(m_histogramBar, &QDockWidget::visibilityChanged, this, [this](bool) { updateHistogram(); });

    connect(m_s.mdiArea, &QMdiArea::subWindowActivated, this, &ViewerCommands::activeChanged);
}

ViewerCommands::~ViewerCommands() = default;

QList<int> ViewerCommands::toolbarCommands()
{
    return {Open, SaveAs, Print, 32825, 57635, Copy, Paste, Undo, Redo, ZoomIn, ZoomNormal, ZoomOut,
            ToolMove, ToolSelect, ToolTracker, ToolZoom, ToolText, About};
}

void ViewerCommands::add(int id, const QString &text, std::function<void()> handler, std::function<bool()> enabled,
                         std::function<bool()> checked)
{
    // Buttons and screen readers name the command without its shortcut or trailing dots.
    const QString tip = text.section(QLatin1Char('\t'), 0, 0).remove(QStringLiteral("..."));
    m_s.commands->add({id, text, tip, std::move(handler), std::move(enabled), std::move(checked)});
}

bool ViewerCommands::imageReady() const
{
    const CDemoDoc *doc = activeDocument();
    return doc && doc->hasImage();
}

bool ViewerCommands::imageCommandEnabled() const
{
    const CDemoDoc *doc = activeDocument();
    return doc && doc->hasImage() && !doc->isBusy();
}

void ViewerCommands::registerCommands()
{
    const auto ready = [this] { return imageCommandEnabled(); };
    add(Open, QStringLiteral("فتح صورة..."), [this] { open(); });
    add(Save, QStringLiteral("حفظ الصورة"), [this] { save(activeDocument()); }, ready);
    add(SaveAs, QStringLiteral("حفظ الصورة باسم..."), [this] { saveAs(activeDocument()); }, ready);
    add(Print, QStringLiteral("طباعة الصورة..."), [this] { print(false); },
        [this, ready] { return ready() && (!m_s.canPrint || m_s.canPrint()); });
    add(PrintPreview, QStringLiteral("معاينة طباعة الصورة"), [this] { print(true); }, ready);
    add(PrintSetup, QStringLiteral("إعداد الطابعة..."), [this] {
        QPrinter printer;
        QPageSetupDialog dialog(&printer, m_s.frame);
        dialog.exec();
    });
    add(About, QStringLiteral("حول Marqelo"), [this] { about(); });
    add(Undo, ImageCommands::undoText(0), [this] { activeDocument()->undo(); },
        [this] { return activeDocument() && activeDocument()->canUndo(); });
    add(Redo, QStringLiteral("إعادة"), [this] { activeDocument()->redo(); },
        [this] { return activeDocument() && activeDocument()->canRedo(); });
    add(Copy, QStringLiteral("نسخ الصورة"), [this] { copyToClipboard(); }, [this] { return imageReady(); });
    const auto clipboardChanged = [this] {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        m_clipboardHasImage = data && data->hasImage();
    };
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this, clipboardChanged] {
        clipboardChanged();
        m_s.refresh();
    });
    clipboardChanged();
    add(Paste, QStringLiteral("لصق صورة"), [this] { paste(); }, [this] { return m_clipboardHasImage; });
    add(Capture, QStringLiteral("التقاط..."), [this] { capture(); });
    add(CloseAll, QStringLiteral("إغلاق الكل"), [this] { closeAll(); });
    add(Duplicate, QStringLiteral("نسخة مكررة"), [this] { duplicate(); }, ready);
    add(Crop, QStringLiteral("قص"), [this] { crop(); },
        [this, ready] { return ready() && activeView()->hasSelection(); });

    const auto zoomable = [this, ready] { return ready() && !activeDocument()->stretch; };
    add(ZoomIn, QStringLiteral("تكبير"), [this] { activeView()->zoomIn(); }, zoomable);
    add(ZoomOut, QStringLiteral("تصغير"), [this] { activeView()->zoomOut(); }, zoomable);
    add(ZoomNormal, QStringLiteral("الحجم الطبيعي"), [this] { activeView()->zoomNormal(); },
        [this, zoomable] { return zoomable() && activeDocument()->zoom != 1.0; });
    add(Stretch, QStringLiteral("ملاءمة النافذة"), [this] {
            activeDocument()->stretch = !activeDocument()->stretch;
            activeView()->viewport()->update();
            emit activeDocument()->imageChanged();
        }, ready, [this] { return activeDocument() && activeDocument()->stretch; });
    add(Smooth, QStringLiteral("رسم ناعم"), [this] {
            activeDocument()->smooth = !activeDocument()->smooth;
            activeView()->viewport()->update();
        }, ready, [this] { return activeDocument() && activeDocument()->smooth; });

    const auto toolCommand = [this, ready](int id, const QString &text, ImageTool tool) {
        add(id, text, [this, tool] { setTool(tool); }, ready,
            [this, tool] { return activeDocument() && activeDocument()->tool == tool; });
    };
    toolCommand(ToolMove, QStringLiteral("تحريك"), ImageTool::Move);
    toolCommand(ToolSelect, QStringLiteral("تحديد"), ImageTool::Select);
    toolCommand(ToolZoom, QStringLiteral("أداة التكبير"), ImageTool::Zoom);
    toolCommand(ToolText, QStringLiteral("نص..."), ImageTool::Text);
    toolCommand(ToolTracker, QStringLiteral("مستطيل التحديد"), ImageTool::Tracker);

    add(SetTransparency, QStringLiteral("تحديد اللون الشفاف... (نقرة)"), [this] {
            activeDocument()->pickTransparent = true;
            m_s.showMessage(QStringLiteral("انقر على الصورة لاختيار اللون الشفاف"));
        }, ready);
    add(RemoveTransparency, QStringLiteral("إزالة الشفافية"), [this] {
            CDemoDoc *doc = activeDocument();
            if (!prepared(doc))
                return;
            guarded([doc] {
                Magick::Image image = doc->image();
                ImageOperations::removeTransparency(image);
                doc->changeImage(image);
            });
        }, [this, ready] { return ready() && activeDocument()->hasTransparency(); });

    add(ImageCommandId::Histogram, QStringLiteral("المدرج التكراري"), [this] { m_histogramBar->setVisible(m_histogramBar->isHidden()); },
        {}, [this] { return !m_histogramBar->isHidden(); });
    add(Palette, QStringLiteral("لوحة الألوان..."), [this] { editPalette(); }, ready);
    add(Combine, QStringLiteral("دمج القنوات..."), [this] { combine(); }, ready);
    add(Mix, QStringLiteral("مزج..."), [this] { mix(); }, ready);
    m_s.commands->add({HandOver, QStringLiteral(">>>>>"), QStringLiteral("إضافة الصورة إلى البطاقة"),
                       [this] { handOver(); }, ready, {}});

    for (const ImageCommand &command : ImageCommands::all()) {
        const int id = command.id;
        add(id, command.text, [this, id] { runOperation(id); }, ready);
    }
}

void ViewerCommands::addMenus(QMenuBar *bar, QMenu *fileMenu, QMenu *viewMenu)
{
    const auto put = [this](QMenu *menu, const QList<int> &ids) {
        for (const int id : ids) {
            if (id == 0) {
                menu->addSeparator();
                continue;
            }
            if (QAction *action = m_s.action(id)) {
                // Operations have no picture of their own; a generic one only clutters.
                action->setIcon(iconFor(id));
                menu->addAction(action);
            }
        }
    };
    QAction *firstOfFile = fileMenu->actions().value(0);
    for (const int id : {Open, Save, SaveAs, 0, Print, PrintPreview, PrintSetup, 0}) {
        QAction *action = id ? m_s.action(id) : nullptr;
        if (action) {
            action->setIcon(iconFor(id));
            fileMenu->insertAction(firstOfFile, action);
        } else if (id == 0) {
            fileMenu->insertSeparator(firstOfFile);
        }
    }
    if (QAction *save = m_s.action(Save))
        save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    if (QAction *print = m_s.action(Print))
        print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    if (QAction *open = m_s.action(Open))
        open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));

    m_editMenu = new QMenu(QStringLiteral("&تحرير"), bar);
    m_editMenu->setObjectName(QStringLiteral("menuEdit"));
    put(m_editMenu, {Undo, Redo, 0, Copy, Paste, 0, Crop, Duplicate, 0, Capture, 0, SetTransparency,
                     RemoveTransparency, Palette, 0, HandOver});
    if (QAction *undo = m_s.action(Undo))
        undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    if (QAction *redo = m_s.action(Redo))
        redo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    if (QAction *copy = m_s.action(Copy))
        copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    if (QAction *paste = m_s.action(Paste))
        paste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    if (QAction *duplicate = m_s.action(Duplicate))
        duplicate->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));

    m_imageMenu = new QMenu(QStringLiteral("&صورة"), bar);
    m_imageMenu->setObjectName(QStringLiteral("menuImage"));
    const auto sub = [this, put](const QString &title, const QString &name, const QList<int> &ids) {
        QMenu *menu = m_imageMenu->addMenu(title);
        menu->setObjectName(name);
        put(menu, ids);
        connect(menu, &QMenu::aboutToShow, this, [this] { m_s.refresh(); });
    };
    sub(QStringLiteral("تحويل"), QStringLiteral("menuTransform"),
        {32774, 32775, 0, 32855, 32856, 32779, 0, 32794});
    sub(QStringLiteral("ألوان"), QStringLiteral("menuColours"),
        {32777, 32778, 32803, 0, 32799, 32798, 0, 32808, 32809, 32810, 32811, 32900, 32863});
    sub(QStringLiteral("مرشحات"), QStringLiteral("menuFilters"),
        {32813, 32814, 32896, 32897, 32815, 32816, 32812, 0, 32865, 32864, 32817, 32818, 0, 32898, 32914, 32901, 0, 32883});
    sub(QStringLiteral("تأثيرات"), QStringLiteral("menuEffects"), {32904, 32905, 32906, 32907, 32909});
    sub(QStringLiteral("قنوات"), QStringLiteral("menuChannels"),
        {32800, 32802, 32801, 32881, 32882, 32887, 0, Combine, 0, 32880});
    put(m_imageMenu, {0, Mix, 32918});

    QMenu *window = new QMenu(QStringLiteral("&نافذة"), bar);
    window->setObjectName(QStringLiteral("menuWindow"));
    put(window, {CloseAll});
    QMenu *help = new QMenu(QStringLiteral("&مساعدة"), bar);
    help->setObjectName(QStringLiteral("menuHelp"));
    put(help, {About});

    QMenu *tools = new QMenu(QStringLiteral("الأدوات"), viewMenu);
    tools->setObjectName(QStringLiteral("menuTools"));
    put(tools, {ToolMove, ToolSelect, ToolTracker, ToolZoom, ToolText});
    QAction *firstOfView = viewMenu->actions().value(0);
    for (const int id : {ZoomIn, ZoomOut, ZoomNormal, 0, Stretch, Smooth}) {
        if (id == 0) {
            viewMenu->insertSeparator(firstOfView);
        } else if (QAction *action = m_s.action(id)) {
            action->setIcon(iconFor(id));
            viewMenu->insertAction(firstOfView, action);
        }
    }
    viewMenu->insertMenu(firstOfView, tools);
    if (QAction *histogram = m_s.action(ImageCommandId::Histogram)) {
        histogram->setIcon(QIcon());
        viewMenu->insertAction(firstOfView, histogram);
    }
    viewMenu->insertSeparator(firstOfView);
    if (QAction *zoomIn = m_s.action(ZoomIn))
        zoomIn->setShortcuts({QKeySequence(Qt::Key_Plus)});
    if (QAction *zoomOut = m_s.action(ZoomOut))
        zoomOut->setShortcuts({QKeySequence(Qt::Key_Minus)});
    if (QAction *normal = m_s.action(ZoomNormal))
        normal->setShortcuts({QKeySequence(Qt::Key_Slash)});

    QAction *before = bar->actions().value(2); // after "File" and "View"
    bar->insertMenu(before, m_editMenu);
    bar->insertMenu(before, m_imageMenu);
    bar->addMenu(window);
    bar->addMenu(help);
    for (QMenu *menu : {m_editMenu, m_imageMenu, window, help, tools})
        connect(menu, &QMenu::aboutToShow, this, [this] { m_s.refresh(); });
    for (const int id : toolbarCommands()) {
        if (QAction *action = m_s.commands->contains(id) ? m_s.action(id) : nullptr) {
            if (const QIcon icon = iconFor(id); !icon.isNull())
                action->setIcon(icon);
        }
    }
    activeChanged(m_s.mdiArea->activeSubWindow());
}

CDemoView *ViewerCommands::activeView() const
{
    const QMdiSubWindow *window = m_s.mdiArea ? m_s.mdiArea->currentSubWindow() : nullptr;
    return window ? qobject_cast<CDemoView *>(window->widget()) : nullptr;
}

CDemoDoc *ViewerCommands::activeDocument() const
{
    CDemoView *view = activeView();
    return view ? view->document() : nullptr;
}

QList<CDemoView *> ViewerCommands::views() const
{
    QList<CDemoView *> result;
    for (QMdiSubWindow *window : m_s.mdiArea->subWindowList()) {
        if (auto *view = qobject_cast<CDemoView *>(window->widget()))
            result.append(view);
    }
    return result;
}

CDemoView *ViewerCommands::addWindow(CDemoDoc *doc)
{
    auto *view = new CDemoView(doc);
    view->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *window = m_s.mdiArea->addSubWindow(view);
    window->setWindowTitle(doc->title());
    connect(doc, &CDemoDoc::titleChanged, window, &QWidget::setWindowTitle);
    connect(doc, &CDemoDoc::imageChanged, this, [this, doc] {
        if (doc == activeDocument()) {
            showStatus(doc);
            updateHistogram();
        }
        m_s.refresh();
    });
    connect(doc, &CDemoDoc::progressChanged, this, [this, doc](int percent) {
        if (doc == activeDocument())
            m_s.showPane(2, ImageStatus::progress(percent));
    });
    connect(doc, &CDemoDoc::busyChanged, this, [this, doc](bool busy) {
        if (!busy && doc == activeDocument())
            m_s.showPane(2, ImageStatus::duration(doc->lastSeconds()));
        m_s.refresh();
    });
    connect(doc, &CDemoDoc::operationFailed, this, [this](const QString &message) { inform(message); });
    connect(doc, &CDemoDoc::documentsCreated, this, [this, doc](const QList<NewImage> &images) {
        for (const NewImage &made : images)
            newDocument(made.image, made.title, doc->format());
    });
    connect(view, &CDemoView::pixelMessage, this, [this](const QString &text) { m_s.showMessage(text); });
    connect(view, &CDemoView::zoomShown, this, [this](const QString &text) {
        m_s.showPane(2, text);
        m_s.refresh();
    });
    connect(view, &CDemoView::textRequested, this, [this, view](const QPoint &pos) { textAt(view, pos); });
    connect(view, &CDemoView::transparencyPicked, this, [this, doc](const QPoint &pos) {
        if (!prepared(doc))
            return;
        guarded([doc, pos] {
            Magick::Image image = doc->image();
            ImageOperations::setTransparent(image, pos.x(), pos.y());
            doc->changeImage(image);
        });
    });
    // Escape stops a running operation (the picture stays as it was); otherwise it leaves
    // full screen.
    connect(view, &CDemoView::escapePressed, this, [this, doc] {
        if (doc->isBusy()) {
            doc->cancel();
            m_s.showMessage(QStringLiteral("أوقفت العملية ولم تتغير الصورة"));
        } else if (m_s.leaveFullScreen) {
            m_s.leaveFullScreen();
        }
    });
    connect(view, &CDemoView::contextMenuRequested, this, &ViewerCommands::showContextMenu);
    window->showMaximized();
    m_s.mdiArea->setActiveSubWindow(window);
    activeChanged(window);
    return view;
}

CDemoView *ViewerCommands::newDocument(const Magick::Image &image, const QString &title, int format)
{
    auto *doc = new CDemoDoc;
    doc->setImage(image, format);
    doc->setTitle(title);
    return addWindow(doc);
}

CDemoView *ViewerCommands::newDocument(const QImage &picture, const QString &title)
{
    auto *doc = new CDemoDoc;
    doc->setPicture(picture);
    doc->setTitle(title);
    return addWindow(doc);
}

CDemoView *ViewerCommands::openImageDocument(const QString &path)
{
    auto *doc = new CDemoDoc;
    QString error;
    // Only the first frame is decoded before the question; the others are counted from the
    // headers, and read only when the user wants them.
    if (!doc->load(path, nullptr, &error)) {
        delete doc;
        inform(QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(path), error));
        return nullptr;
    }
    doc->setTitle(QFileInfo(path).fileName());
    CDemoView *first = addWindow(doc);
    if (doc->frameCount() > 1 && ask(ImageFile::framesQuestion(doc->frameCount()))) {
        const ImageFile::Loaded others = ImageFile::load(path, 1, doc->frameCount() - 1);
        for (size_t i = 0; i < others.frames.size(); ++i)
            newDocument(others.frames[i], ImageFile::frameTitle(path, int(i) + 1), doc->format());
        m_s.mdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(first->parentWidget()));
        if (!others.error.isEmpty() || int(others.frames.size()) < doc->frameCount() - 1)
            inform(QStringLiteral("فتحت %1 من %2 صور الملف %3\n%4")
                       .arg(others.frames.size() + 1)
                       .arg(doc->frameCount())
                       .arg(QFileInfo(path).fileName(), others.error));
    }
    return first;
}

void ViewerCommands::open()
{
    const QString path = pickOpenPath(QStringLiteral("فتح ملف صورة"), ImageFormats::openFilter());
    if (!path.isEmpty())
        openImageDocument(path);
}

void ViewerCommands::activeChanged(QMdiSubWindow *)
{
    CDemoDoc *doc = activeDocument();
    // The image menus belong to picture windows; other windows show the frame's own menus.
    if (m_imageMenu)
        m_imageMenu->menuAction()->setVisible(doc != nullptr);
    showStatus(doc);
    updateHistogram();
    m_s.refresh();
}

void ViewerCommands::showStatus(CDemoDoc *doc)
{
    if (m_s.action) {
        if (QAction *undo = m_s.action(Undo))
            undo->setText(ImageCommands::undoText(doc ? doc->undoSteps() : 0));
    }
    if (!doc || !doc->hasImage()) {
        for (int pane = 2; pane <= 4; ++pane)
            m_s.showPane(pane, QString());
        return;
    }
    m_s.showPane(2, ImageStatus::duration(doc->lastSeconds()));
    m_s.showPane(3, ImageStatus::formatName(doc->format()));
    m_s.showPane(4, ImageStatus::size(doc->pictureSize(), doc->bitsPerPixel()));
}

void ViewerCommands::updateHistogram()
{
    const CDemoDoc *doc = activeDocument();
    if (m_histogramBar->isHidden() || !doc || !doc->hasImage()) {
        m_histogramBar->setHistogram({});
        return;
    }
    // Counted from the picture the views draw: a page that is only shown is never converted.
    m_histogramBar->setHistogram(::Histogram::of(doc->picture()));
}

void ViewerCommands::save(CDemoDoc *doc)
{
    if (!doc || !doc->hasImage())
        return;
    if (doc->path().isEmpty()) {
        saveAs(doc);
        return;
    }
    if (doc->frameCount() > 1
        && !ask(QStringLiteral("الملف %1 يحوي %2 صور، والحفظ يكتب فيه هذه الصورة وحدها فتضيع الصور الأخرى منه. هل تتابع؟")
                    .arg(QFileInfo(doc->path()).fileName())
                    .arg(doc->frameCount())))
        return;
    if (!prepared(doc))
        return;
    // The file as it was opened may hold what this picture cannot give back (16-bit colours,
    // CMYK, a colour profile): the user decides before it is written over.
    if (const QStringList lost = SaveCheck::losses(doc->fileTraits(), doc->image(), ImageFormats::codeForPath(doc->path()));
        !lost.isEmpty()) {
        switch (askSaveChoice(SaveCheck::question(QFileInfo(doc->path()).fileName(), lost))) {
        case SaveChoice::Overwrite: break;
        case SaveChoice::SaveAs: saveAs(doc); return;
        case SaveChoice::Cancel: return;
        }
    }
    if (const QString warning = ImageFile::gifWarning(doc->image(), doc->path()); !warning.isEmpty())
        inform(warning);
    doc->setJpegQuality(m_s.jpegQuality ? *m_s.jpegQuality : 90);
    QString error;
    if (!doc->save(doc->path(), &error)) {
        inform(error);
        return;
    }
    doc->setFrameCount(1);
    showStatus(doc);
}

void ViewerCommands::saveAs(CDemoDoc *doc)
{
    if (!doc || !doc->hasImage())
        return;
    QString proposed = doc->path();
    if (proposed.isEmpty()) {
        static const QRegularExpression unsafe(QStringLiteral("[#%;/\\\\]"));
        proposed = doc->title().contains(unsafe) ? QStringLiteral("UntitledImage") : doc->title();
        const QString extension = ImageFormats::extensionOf(doc->format());
        proposed += QLatin1Char('.') + (extension.isEmpty() ? QStringLiteral("png") : extension);
    }
    QString selected;
    const QString filter = ImageFormats::saveFilter(doc->format() ? doc->format() : 4, &selected);
    const QString path = pickSavePath(QStringLiteral("حفظ ملف الصورة"), filter, &selected, proposed);
    if (path.isEmpty())
        return;
    if (!prepared(doc))
        return;
    if (const QString warning = ImageFile::gifWarning(doc->image(), path); !warning.isEmpty())
        inform(warning);
    doc->setJpegQuality(m_s.jpegQuality ? *m_s.jpegQuality : 90);
    QString error;
    if (!doc->save(path, &error)) {
        inform(error);
        return;
    }
    doc->setFormat(ImageFormats::codeForPath(path));
    doc->setFrameCount(1);
    doc->setTitle(QFileInfo(path).fileName());
    showStatus(doc);
}

bool ViewerCommands::prepared(CDemoDoc *doc)
{
    QString error;
    if (doc->prepareImage(&error))
        return true;
    inform(error);
    return false;
}

void ViewerCommands::guarded(const std::function<void()> &work)
{
    // A failure here must not leave the event loop: ImageMagick throws when its pixel cache
    // runs out, and the picture stays as it was.
    try {
        work();
    } catch (const std::exception &e) {
        inform(MemoryBudget::isMemoryFailure(e) ? MemoryBudget::notEnoughMemory() : QString::fromLocal8Bit(e.what()));
    }
}

OperationContext ViewerCommands::contextFor(CDemoDoc *doc)
{
    return {doc->title(), m_documentCounter};
}

void ViewerCommands::runOperation(int id)
{
    CDemoDoc *doc = activeDocument();
    const ImageCommand *command = ImageCommands::find(id);
    if (!doc || !command || !doc->hasImage() || doc->isBusy())
        return;
    QList<double> values;
    if (command->params && !prepared(doc))
        return;
    if (command->params && !askValues(command->text, command->params(doc->image()), &values))
        return;
    const OperationContext context = contextFor(doc);
    if (command->createsDocuments)
        ++m_documentCounter;
    doc->start(command->make(values, context));
}

void ViewerCommands::setTool(ImageTool tool)
{
    CDemoDoc *doc = activeDocument();
    if (!doc)
        return;
    if (tool == ImageTool::Text) {
        TextToolSettings fallback;
        CTextToolDlg dialog(m_s.textTool ? *m_s.textTool : fallback, m_text, m_textSize, m_s.frame);
        if (dialog.exec() != QDialog::Accepted || m_text.isEmpty())
            return;
        m_s.showMessage(QStringLiteral("انقر على الصورة حيث يكتب النص"));
    }
    doc->tool = tool;
    m_s.refresh();
}

void ViewerCommands::textAt(CDemoView *view, const QPoint &pos)
{
    CDemoDoc *doc = view->document();
    if (m_text.isEmpty() || !doc->hasImage() || doc->isBusy())
        return;
    if (!prepared(doc))
        return;
    // A scanned page may be gray or line art: the text is drawn in colour.
    QImage picture = view->picture().convertToFormat(QImage::Format_ARGB32);
    if (picture.isNull()) {
        inform(MemoryBudget::notEnoughMemory());
        return;
    }
    TextToolSettings fallback;
    TextDrawing::draw(picture, pos, m_text, m_s.textTool ? *m_s.textTool : fallback, m_textSize);
    // Drawn into the image itself, which keeps its profile, comments and resolution.
    guarded([doc, &picture] {
        Magick::Image drawn = doc->image();
        MagickQt::importInto(drawn, picture);
        doc->changeImage(drawn);
    });
    m_s.refresh();
}

void ViewerCommands::crop()
{
    CDemoView *view = activeView();
    if (!view || !view->hasSelection())
        return;
    CDemoDoc *doc = view->document();
    const QList<QPoint> selection = doc->selection;
    doc->selection.clear();
    if (selection.size() == 5 && selection.constFirst() == selection.constLast() && !isAxisAlignedRectangle(selection)) {
        doc->start([selection](Magick::Image &image, std::vector<NewImage> &) {
            ImageOperations::cropRotated(image, selection.mid(0, 4));
        });
        return;
    }
    const QRect box = QPolygon(selection).boundingRect();
    const QRect area(box.topLeft(), isAxisAlignedRectangle(selection) ? box.size() - QSize(1, 1) : box.size());
    doc->start([area](Magick::Image &image, std::vector<NewImage> &) { ImageOperations::crop(image, area); });
}

void ViewerCommands::duplicate()
{
    CDemoDoc *doc = activeDocument();
    if (!doc || !doc->hasImage())
        return;
    const QString title = QStringLiteral("Copy %1 of %2").arg(m_documentCounter++).arg(doc->title());
    // A scanned page is copied as it came, converting nothing.
    if (doc->isScreenPicture())
        newDocument(doc->picture(), title);
    else
        newDocument(doc->image(), title, doc->format());
}

void ViewerCommands::copyToClipboard()
{
    const CDemoView *view = activeView();
    if (!view || view->picture().isNull())
        return;
    QGuiApplication::clipboard()->setImage(view->picture());
    if (!QGuiApplication::clipboard()->mimeData() || !QGuiApplication::clipboard()->mimeData()->hasImage())
        inform(QStringLiteral("تعذر وضع الصورة في الحافظة"));
}

int ViewerCommands::takeNewImageNumber()
{
    return m_newImageCounter++;
}

void ViewerCommands::paste()
{
    // The number is used up even when the clipboard holds no picture.
    const int number = takeNewImageNumber();
    const QImage picture = QGuiApplication::clipboard()->image();
    if (picture.isNull())
        return;
    // Kept as the screen picture it is until it is worked on.
    newDocument(picture, QStringLiteral("Clipboard Image %1").arg(number));
}

namespace {
// How long the windows get to draw what was covered before the screen is copied.
constexpr int CaptureSettleMs = 200;
} // namespace

void ViewerCommands::capture()
{
    CCaptureDlg dialog(m_s.frame);
    if (dialog.exec() != QDialog::Accepted)
        return;
    captureWindow(dialog.chosen());
}

CDemoView *ViewerCommands::captureWindow(const CCaptureDlg::Entry &entry)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return nullptr;
    const QRect area = WindowList::clipped(entry.rect, screen->geometry().size());
    if (area.width() < 1 || area.height() < 1)
        return nullptr;
    const quint64 above = entry.window ? X11Windows::raise(entry.window) : 0;
    {
        // Let the windows under the closed dialog, and the raised window (ours or another
        // program's), draw what was covered.
        QEventLoop settle;
        QTimer::singleShot(CaptureSettleMs, &settle, &QEventLoop::quit);
        settle.exec();
    }
    const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (entry.window)
        X11Windows::restack(entry.window, above);
    if (m_s.frame) {
        m_s.frame->raise();
        m_s.frame->activateWindow();
    }
    const int number = takeNewImageNumber();
    if (shot.isNull()) {
        inform(QStringLiteral("تعذر التقاط الشاشة"));
        return nullptr;
    }
    return newDocument(shot.toImage(), QStringLiteral("Captured Image %1").arg(number));
}

void ViewerCommands::closeAll()
{
    m_s.mdiArea->closeAllSubWindows();
}

void ViewerCommands::mix()
{
    CDemoDoc *doc = activeDocument();
    const QList<CDemoView *> all = views();
    QStringList titles;
    for (const CDemoView *view : all)
        titles.append(view->document()->title());
    QList<double> values;
    const QList<ParamSpec> params = {
        {QStringLiteral("الصورة المضافة"), ParamSpec::Choice, 0, 0, double(std::max<qsizetype>(0, all.indexOf(activeView()))), titles},
        {QStringLiteral("العملية"), ParamSpec::Choice, 0, 0, 0, ImageOperations::mixNames()},
        {QStringLiteral("الإزاحة الأفقية"), ParamSpec::Int, -16000, 16000, 0, {}},
        {QStringLiteral("الإزاحة الرأسية"), ParamSpec::Int, -16000, 16000, 0, {}},
    };
    if (!askValues(QStringLiteral("مزج"), params, &values))
        return;
    const CDemoView *sourceView = all.value(int(values.value(0)));
    if (!sourceView || !sourceView->document()->hasImage() || !prepared(sourceView->document()))
        return;
    const Magick::Image source = sourceView->document()->image();
    const auto operation = ImageOperations::Mix(int(values.value(1)));
    const int x = int(values.value(2)), y = int(values.value(3));
    const int number = m_documentCounter++;
    doc->start([=](Magick::Image &image, std::vector<NewImage> &created) {
        Magick::Image result = image;
        ImageOperations::mix(result, source, operation, x, y);
        created.push_back({result, QStringLiteral("Mix %1").arg(number)});
    });
}

void ViewerCommands::combine()
{
    CDemoDoc *doc = activeDocument();
    const QList<CDemoView *> all = views();
    QStringList titles;
    for (const CDemoView *view : all)
        titles.append(view->document()->title());
    const auto start = [&all, this](int k) { return double(std::max<qsizetype>(0, all.indexOf(activeView())) + k) ; };
    QList<ParamSpec> params = {{QStringLiteral("نظام الألوان"), ParamSpec::Choice, 0, 0, 0,
                                {QStringLiteral("RGB"), QStringLiteral("HSL"), QStringLiteral("YUV"), QStringLiteral("YIQ"),
                                 QStringLiteral("XYZ"), QStringLiteral("CMYK")}}};
    for (int k = 0; k < 4; ++k)
        params.append({QStringLiteral("القناة %1").arg(k + 1), ParamSpec::Choice, 0, 0,
                       std::min(start(k), double(titles.size() - 1)), titles});
    QList<double> values;
    if (!askValues(QStringLiteral("دمج القنوات"), params, &values))
        return;
    static constexpr ImageOperations::Split models[] = {ImageOperations::Split::Rgb, ImageOperations::Split::Hsl,
                                                        ImageOperations::Split::Yuv, ImageOperations::Split::Yiq,
                                                        ImageOperations::Split::Xyz, ImageOperations::Split::Cmyk};
    const ImageOperations::Split model = models[std::clamp(int(values.value(0)), 0, 5)];
    std::vector<Magick::Image> channels;
    for (int k = 0; k < (model == ImageOperations::Split::Cmyk ? 4 : 3); ++k) {
        const CDemoView *view = all.value(int(values.value(k + 1)));
        if (!view || !view->document()->hasImage() || !prepared(view->document()))
            return;
        channels.push_back(view->document()->image());
    }
    const int number = m_documentCounter++;
    doc->start([=](Magick::Image &, std::vector<NewImage> &created) {
        created.push_back({ImageOperations::combine(channels, model), QStringLiteral("NewImage%1").arg(number)});
    });
}

void ViewerCommands::editPalette()
{
    CDemoDoc *doc = activeDocument();
    if (!doc || !prepared(doc))
        return;
    CPaletteDlg dialog(ImageOperations::palette(doc->image()), m_s.frame);
    if (dialog.exec() != QDialog::Accepted || !dialog.changed() || dialog.colours().isEmpty())
        return;
    const QList<quint32> colours = dialog.colours();
    doc->start([colours](Magick::Image &image, std::vector<NewImage> &) { ImageOperations::applyPalette(image, colours); });
}

void ViewerCommands::printOn(QPrinter *printer, const Magick::Image &image) const
{
    // Transparent parts print as white paper; the alpha channel is not sent to the printer.
    QImage picture(int(image.columns()), int(image.rows()), QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter flatten(&picture);
        flatten.drawImage(0, 0, MagickQt::toQImage(image));
    }
    const auto [dpiX, dpiY] = dotsPerInch(image);
    QPainter painter(printer);
    painter.drawImage(PrintLayout::pageRect(picture.size(), dpiX, dpiY, printer->resolution(), printer->resolution()),
                      picture);
}

void ViewerCommands::print(bool preview)
{
    CDemoDoc *doc = activeDocument();
    if (!doc || !doc->hasImage() || !prepared(doc))
        return;
    const Magick::Image image = doc->image();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(doc->title());
    if (preview) {
        QPrintPreviewDialog dialog(&printer, m_s.frame);
        dialog.setWindowTitle(QStringLiteral("معاينة الطباعة - %1").arg(doc->title()));
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
                [this, image](QPrinter *target) { printOn(target, image); });
        dialog.exec();
        return;
    }
    QPrintDialog dialog(&printer, m_s.frame);
    if (dialog.exec() == QDialog::Accepted)
        printOn(&printer, image);
}

void ViewerCommands::about()
{
    QMessageBox box(m_s.frame);
    box.setObjectName(QStringLiteral("dialog100"));
    box.setWindowTitle(QStringLiteral("حول Marqelo"));
    box.setIconPixmap(QApplication::windowIcon().isNull()
                          ? QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48)
                          : QApplication::windowIcon().pixmap(48));
    box.setText(QStringLiteral("Marqelo\nالإصدار 2"));
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("موافق"));
    box.exec();
}

void ViewerCommands::handOver()
{
    CDemoDoc *doc = activeDocument();
    if (!doc || !doc->hasImage())
        return;
    QString path;
    QString proposed;
    for (;;) {
        QString selected;
        path = pickSavePath(QStringLiteral("حفظ الصورة للبطاقة"), QStringLiteral("صور JPEG (*.jpg);;كل الملفات (*)"),
                            &selected, proposed);
        if (path.isEmpty())
            return;
        // The picker asked about the name it returned; ".jpg" added to it names another file,
        // which the user must agree to replace too. Otherwise the picker opens again.
        const QString written = CardHandOver::finalPath(path);
        if (written == QDir::fromNativeSeparators(path) || !QFileInfo::exists(written)
            || ask(replaceQuestion(written)))
            break;
        proposed = path;
    }
    if (!prepared(doc))
        return;
    const CardHandOver::Saved saved = CardHandOver::save(doc->image(), path, m_s.jpegQuality ? *m_s.jpegQuality : 90);
    if (!saved.error.isEmpty()) {
        inform(saved.error);
        return;
    }
    if (m_s.handOver && m_s.handOver(saved.folder, saved.name, saved.size))
        m_s.showMessage(QStringLiteral("أضيفت الصورة %1 إلى البطاقة").arg(saved.name));
}

void ViewerCommands::showContextMenu(const QPoint &globalPos)
{
    QMenu menu(m_s.frame);
    menu.setObjectName(QStringLiteral("menu142"));
    m_s.refresh();
    for (const int id : {HandOver, 0, Copy, Undo, Redo, Crop, Duplicate}) {
        if (id == 0)
            menu.addSeparator();
        else if (QAction *action = m_s.action(id))
            menu.addAction(action);
    }
    menu.exec(globalPos);
}
