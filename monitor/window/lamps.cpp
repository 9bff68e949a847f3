#include "monitor/window/lamps.h"

#include <QPainter>
#include <algorithm>

Lamp::Lamp(Shape shape, QColor litColour, QPalette::ColorRole darkRole, QWidget* parent)
    : QWidget(parent)
    , m_shape(shape)
    , m_litColour(litColour)
    , m_darkRole(darkRole)
{
}

void Lamp::SetLit(bool lit)
{
    if (m_lit == lit)
        return;
    m_lit = lit;
    update();
}

QColor Lamp::FillColour() const
{
    return m_lit ? m_litColour : palette().color(m_darkRole);
}

void Lamp::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setBrush(FillColour());
    if (m_shape == Shape::Bar) {
        painter.setPen(Qt::NoPen);
        painter.drawRect(rect());
        return;
    }
    // The largest circle the shape holds, in its middle, with a thin rim.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    const int diameter = std::min(width(), height()) - 1;
    painter.drawEllipse(QRectF((width() - diameter) / 2.0, (height() - diameter) / 2.0, diameter, diameter));
}
