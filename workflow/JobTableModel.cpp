/*
 * Shows the sheet held by a JobRegister in a Qt table view without keeping cell data of its own:
 * each request for a text, flag or header goes to the sheet, and setData hands typed text to it.
 * Because the rows live outside the model, code that adds or removes them must bracket the change
 * with the begin and end calls, and code that alters a row's texts must call rowChanged, or the
 * view goes stale. Row state appears in the vertical header, so edits refresh that header as well
 * as the cell.
 */
#include "JobTableModel.h"

#include <QBrush>
#include <QDate>
#include <QFont>
#include <QPainter>
#include <QPixmap>

#include "JobColumns.h"
#include "JobRegister.h"

namespace {

// The two status marks, 16 pixels wide: a red disc with "!" for overdue, a green disc with a
// tick for done.
QIcon markIcon(bool done)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(done ? QColor(46, 139, 87) : QColor(200, 40, 40));
    painter.drawEllipse(QRectF(1, 1, 14, 14));
    QPen pen(Qt::white, 2);
    // The round cap also turns the single drawPoint below into a visible dot, the foot of the "!".
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    if (done) {
        painter.drawPolyline(QPolygonF({QPointF(4.5, 8.5), QPointF(7, 11), QPointF(11.5, 5.5)}));
    } else {
        painter.drawLine(QPointF(8, 4.5), QPointF(8, 9));
        painter.drawPoint(QPointF(8, 11.8));
    }
    return QIcon(pixmap);
}

} // namespace

JobTableModel::JobTableModel(JobRegister &reg, QObject *parent)
    : QAbstractTableModel(parent)
    , m_register(reg)
    , m_overdueIcon(markIcon(false))
    , m_doneIcon(markIcon(true))
{
}

int JobTableModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent gets 0, as Qt expects of a flat model.
    return parent.isValid() ? 0 : m_register.sheet().rowCount();
}

int JobTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : JobColumns::Count;
}

QVariant JobTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const JobSheet &sheet = m_register.sheet();
    switch (role) {
    // Both roles give the same text, so an editor opens with what the cell shows.
    case Qt::DisplayRole:
    case Qt::EditRole:
        return sheet.text(index.row(), index.column());
    case Qt::ToolTipRole:
        // A text longer than its column is read whole in the tooltip.
        if (JobColumns::info(index.column()).kind == JobColumns::Kind::Text)
            return sheet.text(index.row(), index.column());
        return {};
    case ChoicesRole:
        return sheet.choices(index.row(), index.column());
    case Qt::TextAlignmentRole:
        // AlignLeading follows the layout direction, so the text starts at the right in a
        // right-to-left window.
        return int(Qt::AlignVCenter | Qt::AlignLeading);
    case Qt::BackgroundRole:
        if (sheet.isCellChanged(index.row(), index.column()))
            return QBrush(unsavedColour());
        return {};
    default:
        return {};
    }
}

bool JobTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Editability is checked here too, since setData can be called without a view that respects
    // flags().
    if (!index.isValid() || role != Qt::EditRole || !m_register.sheet().isEditable(index.row(), index.column()))
        return false;
    m_register.sheet().setText(index.row(), index.column(), value.toString());
    Q_EMIT dataChanged(index, index);
    // The first edit in a row can give its number the star and tint, which dataChanged does not
    // cover.
    Q_EMIT headerDataChanged(Qt::Vertical, index.row(), index.row());
    return true;
}

Qt::ItemFlags JobTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (index.isValid() && m_register.sheet().isEditable(index.row(), index.column()))
        result |= Qt::ItemIsEditable;
    return result;
}

QVariant JobTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < JobColumns::Count)
            return JobColumns::info(section).header;
        return {};
    }
    const JobSheet &sheet = m_register.sheet();
    // The new row counts as unsaved only once something has been typed in it, so an untouched one
    // carries no star.
    const bool unsaved = sheet.isChanged(section) || (sheet.isNewRow(section) && sheet.isNewRowTyped());
    switch (role) {
    case Qt::DisplayRole:
        // Sections count from 0: section 4 shows "5", or "5 *" while unsaved.
        return unsaved ? QString::number(section + 1) + QStringLiteral(" *") : QString::number(section + 1);
    case Qt::BackgroundRole:
        return unsaved ? QVariant(QBrush(unsavedColour())) : QVariant();
    case Qt::FontRole:
        if (unsaved) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::DecorationRole:
        // The date is taken at each request, so a job can become overdue after midnight without a
        // reload, at the next repaint.
        switch (m_register.sheet().mark(section, QDate::currentDate())) {
        case JobCells::Mark::Overdue: return m_overdueIcon;
        case JobCells::Mark::Done: return m_doneIcon;
        case JobCells::Mark::None: return {};
        }
        return {};
    case Qt::ToolTipRole: {
        QStringList tips;
        // A row can be both marked and unsaved; the two texts then share the tooltip on separate
        // lines. With neither, an empty QVariant means no tooltip.
        if (const QString mark = JobCells::markText(sheet.mark(section, QDate::currentDate())); !mark.isEmpty())
            tips << mark;
        if (unsaved)
            tips << (sheet.isNewRow(section) ? QStringLiteral("عمل جديد لم يحفظ: اضغط «حفظ»")
                                             : QStringLiteral("تعديلات لم تحفظ: اضغط «تعديل» وهذا الصف محدد"));
        return tips.isEmpty() ? QVariant() : QVariant(tips.join(QLatin1Char('\n')));
    }
    default:
        return {};
    }
}

QColor JobTableModel::unsavedColour()
{
    return QColor(255, 240, 170);
}

void JobTableModel::rowChanged(int row)
{
    // The end index is inclusive, hence Count - 1.
    Q_EMIT dataChanged(index(row, 0), index(row, JobColumns::Count - 1));
    Q_EMIT headerDataChanged(Qt::Vertical, row, row);
}
