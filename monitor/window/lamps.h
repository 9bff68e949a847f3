#pragma once

#include <QColor>
#include <QWidget>

// A lamp: a filled shape that is either dark (a colour of the window) or lit.
class Lamp : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool lit READ IsLit)
public:
    enum class Shape { Circle, Bar };

    Lamp(Shape shape, QColor litColour, QPalette::ColorRole darkRole, QWidget* parent = nullptr);

    void SetLit(bool lit);
    bool IsLit() const { return m_lit; }
    QColor FillColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shape m_shape;
    QColor m_litColour;
    QPalette::ColorRole m_darkRole;
    bool m_lit = false;
};
