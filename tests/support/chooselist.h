#pragma once

// A user's choice from a combo box's list, made as a user makes it.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

// Opens the box's list with a click on its arrow, walks to `position` with
// the arrow keys and takes it with Enter.
inline void ChooseFromList(QComboBox* box, int position)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); })) << box->objectName().toStdString();
    int row = list->currentIndex().isValid() ? list->currentIndex().row() : -1;
    for (; row < position; ++row)
        QTest::keyClick(list, Qt::Key_Down);
    for (; row > position; --row)
        QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_FALSE(list->isVisible());
    // A window manager gives the activation back to the window when its
    // popup closes; the offscreen platform does not.
    box->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([box] { return QApplication::activeWindow() == box->window(); }));
}
