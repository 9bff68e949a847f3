#pragma once

// A programmer window shown and active on the offscreen platform, with its
// dialogs and error boxes answered by the test.

#include "programmer/editor/memoryeditor.h"
#include "programmer/window/maskedhexedit.h"
#include "programmer/window/programmerwindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

inline QString ru(const char* text) { return QString::fromUtf8(text); }

class ProgrammerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MaskedHexEdit::setInvalidInputReporter([this](MaskedHexEdit*) { ++invalidInputReports; });
        window = std::make_unique<ProgrammerWindow>();
        window->chooseFileToOpen = [this](const QString&) { return fileToOpen; };
        window->chooseFileToSave = [this](const QString& preset, const QString&) {
            presetSaveName = preset;
            return fileToSave;
        };
        window->showError = [this](const QString& text) { errors << text; };
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override
    {
        window.reset();
        MaskedHexEdit::setInvalidInputReporter(nullptr);
    }

    template <class T>
    T* find(const char* name) const
    {
        T* widget = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // The user opens a box's list with a click on its arrow, walks to
    // `position` with the arrow keys and takes it with Enter.
    void chooseFromList(QComboBox* box, int position)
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

    // The user picks a chip from the chip-type list.
    void chooseChip(int position) { chooseFromList(window->cbTipPic, position); }

    // The user picks option `option` in the configuration field box `field`.
    void chooseOption(int field, int option) { chooseFromList(window->cbCfg[field], option); }

    // Keys go where the keyboard focus is, as for a user.
    void pressAndRelease(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, key, modifiers);
    }

    // Types `text` into the selected cell of a grid, opening its editor.
    void typeIntoGrid(MemoryGrid* grid, int column, int row, const QString& text)
    {
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, column));
        for (QChar c : text) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : grid;
            QTest::keyClick(target, c.toLatin1());
        }
    }

    void pressBackspaceInGrid(MemoryGrid* grid)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : grid;
        QTest::keyClick(target, Qt::Key_Backspace);
    }

    MemoryImage& image() { return window->image(); }

    std::unique_ptr<ProgrammerWindow> window;
    QString fileToOpen;
    QString fileToSave;
    QString presetSaveName;
    QStringList errors;
    int invalidInputReports = 0;
};
