#pragma once

// Checks that every caption of a window fits its control in the control's
// own font: a label's text its contents rectangle, a check box's text the
// room beside its box, a button's text the room inside its frame.

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>

#include <string>
#include <vector>

// The rectangle a caption is drawn in, or an empty one for a widget without a caption.
inline QRect CaptionRoom(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->contentsRect();
    if (const auto* box = qobject_cast<const QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    }
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    if (qobject_cast<const QToolButton*>(widget)) {
        const int frame = widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
        return widget->contentsRect().adjusted(frame, frame, -frame, -frame);
    }
    return {};
}

inline QString CaptionOf(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    return {};
}

// One line for each caption of `window` (or of the widget given) that does
// not fit: its name, text, the text's size and the room it has.
inline std::vector<std::string> CaptionsThatDoNotFit(const QWidget* window)
{
    std::vector<std::string> misfits;
    for (const QWidget* widget : window->findChildren<const QWidget*>()) {
        const QString caption = CaptionOf(widget);
        if (caption.isEmpty())
            continue;
        const QFontMetrics metrics(widget->font());
        const QSize needed(metrics.horizontalAdvance(caption), metrics.height());
        const QRect room = CaptionRoom(widget);
        if (needed.width() <= room.width() && needed.height() <= room.height())
            continue;
        misfits.push_back(widget->objectName().toStdString() + " \"" + caption.toStdString() + "\" needs "
                          + std::to_string(needed.width()) + "x" + std::to_string(needed.height()) + ", has "
                          + std::to_string(room.width()) + "x" + std::to_string(room.height()));
    }
    return misfits;
}
