/*
 * Draws a row of rounded caption boxes joined left to right by arrows, with the selected box
 * highlighted, and turns a click on a box into a selection. Box geometry comes only from BoxRect,
 * which painting, hit testing and the size hint share.
 */
#include "FlowChart.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int BoxWidth = 110;
constexpr int BoxHeight = 36;
constexpr int Gap = 34;
constexpr int Margin = 8;

} // namespace

TFlowChart::TFlowChart(QWidget *parent) : QWidget(parent)
{
    // Height is fixed at the size hint, while width may grow beyond the row of boxes.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void TFlowChart::SetBoxes(const QStringList &captions)
{
    FCaptions = captions;
    // A new list selects its first box, or none when empty, without emitting BoxSelected.
    FSelected = captions.isEmpty() ? -1 : 0;
    updateGeometry();
    update();
}

void TFlowChart::Select(int index)
{
    // Out-of-range indexes and the box already selected are ignored, so BoxSelected fires only on
    // a real change and carries the box's index.
    if (index < 0 || index >= FCaptions.size() || index == FSelected)
        return;
    FSelected = index;
    update();
    emit BoxSelected(index);
}

QRect TFlowChart::BoxRect(int index) const
{
    // Boxes sit at a fixed pitch of BoxWidth + Gap = 144: box 2 starts at x = 8 + 2 × 144 = 296, y
    // = 8.
    return QRect(Margin + index * (BoxWidth + Gap), Margin, BoxWidth, BoxHeight);
}

QSize TFlowChart::sizeHint() const
{
    const int n = int(FCaptions.size());
    // Three boxes give 2×8 + 3×110 + 2×34 = 414 wide and 36 + 16 = 52 high; no boxes give 16 by
    // 52.
    return QSize(2 * Margin + n * BoxWidth + qMax(0, n - 1) * Gap, BoxHeight + 2 * Margin);
}

QSize TFlowChart::minimumSizeHint() const
{
    return sizeHint();
}

void TFlowChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    for (int i = 0; i < FCaptions.size(); ++i) {
        const QRect box = BoxRect(i);
        const bool selected = i == FSelected;
        painter.setPen(QPen(selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid), selected ? 2 : 1));
        painter.setBrush(selected ? pal.color(QPalette::Highlight).lighter(170) : pal.color(QPalette::Button));
        painter.drawRoundedRect(box, 6, 6);
        painter.setPen(pal.color(QPalette::ButtonText));
        painter.drawText(box, Qt::AlignCenter, FCaptions.at(i));
        if (i + 1 < FCaptions.size()) {
            const int y = box.center().y();
            // The arrow stops 4 px short of each box; its head, 7 px deep and 8 px tall, ends at
            // x2 and points at the next box.
            const int x1 = box.right() + 4;
            const int x2 = BoxRect(i + 1).left() - 4;
            painter.setPen(QPen(pal.color(QPalette::Dark), 1.5));
            painter.drawLine(x1, y, x2, y);
            QPainterPath head;
            head.moveTo(x2, y);
            head.lineTo(x2 - 7, y - 4);
            head.lineTo(x2 - 7, y + 4);
            head.closeSubpath();
            painter.fillPath(head, pal.color(QPalette::Dark));
        }
    }
}

void TFlowChart::mousePressEvent(QMouseEvent *event)
{
    for (int i = 0; i < FCaptions.size(); ++i) {
        if (BoxRect(i).contains(event->position().toPoint())) {
            Select(i);
            return;
        }
    }
    // Clicks outside every box go to the base handler.
    QWidget::mousePressEvent(event);
}
