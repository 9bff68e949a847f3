#include "common/windowkeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A window with a box and a dialog of its own, the box's list opened or the
// dialog shown as a user does it.
class WindowKeysTest : public testing::Test {
protected:
    WindowKeysTest()
    {
        box->addItems({"com1", "com2"});
        box->setGeometry(10, 10, 80, 24);
        field->setGeometry(10, 40, 80, 24);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void OpenList()
    {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
        ASSERT_TRUE(QTest::qWaitFor([this] { return box->view()->isVisible(); }));
    }

    QWidget window;
    QComboBox* box = new QComboBox(&window);
    QLineEdit* field = new QLineEdit(&window);
};

TEST_F(WindowKeysTest, aKeyIsTheWindowsAtItsFirstReceiverOnly)
{
    field->setFocus();
    EXPECT_TRUE(IsWindowsKey(field, &window));
    EXPECT_FALSE(IsWindowsKey(&window, &window)) << "the key climbing to the window is the same key";
    EXPECT_FALSE(IsWindowsKey(box, &window));
}

TEST_F(WindowKeysTest, anOpenListIsTheWindowsAndClosesWithoutAChoice)
{
    box->setCurrentIndex(1);
    OpenList();
    EXPECT_TRUE(IsWindowsKey(QApplication::activePopupWidget()->focusWidget(), &window));
    EXPECT_FALSE(IsWindowsKey(field, &window));
    CloseWindowsPopup(&window);
    EXPECT_FALSE(box->view()->isVisible());
    EXPECT_EQ(box->currentIndex(), 1);
}

// A dialog of the window's (a file dialog, an error box) has keys of its own.
TEST_F(WindowKeysTest, aDialogOfTheWindowsKeepsItsKeys)
{
    QDialog dialog(&window);
    auto* name = new QLineEdit(&dialog);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    name->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([name] { return QApplication::focusWidget() == name; }));
    EXPECT_FALSE(IsWindowsKey(name, &window));
    EXPECT_FALSE(IsWindowsKey(&dialog, &window));
}

} // namespace
