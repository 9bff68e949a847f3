#pragma once

// A programmer window shown and active on the offscreen platform, with its
// dialogs and error boxes answered by the test.

#include "programmer/editor/memoryeditor.h"
#include "programmer/window/maskedhexedit.h"
#include "programmer/window/programmerwindow.h"
#include "support/chooselist.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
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

// Ways a whole text reaches a field other than typing.
enum class TextEntry { CtrlV, ContextMenuPaste, Drop };

class ProgrammerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MaskedHexEdit::setInvalidInputReporter([this](MaskedHexEdit*) { ++invalidInputReports; });
        window = std::make_unique<ProgrammerWindow>();
        windowsOwnOpenDialog = window->chooseFileToOpen;
        windowsOwnSaveDialog = window->chooseFileToSave;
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

    void chooseFromList(QComboBox* box, int position) { ChooseFromList(box, position); }

    // The user picks a chip from the chip-type list.
    void chooseChip(int position) { chooseFromList(window->cbTipPic, position); }

    // The user picks option `option` in the configuration field box `field`.
    void chooseOption(int field, int option) { chooseFromList(window->cbCfg[field], option); }

    // Keys go where the keyboard is, as for a user: to an open list (a popup
    // has the keyboard while it is open), else to the focused control; what
    // a key starts runs once its events have been delivered, when the event
    // loop comes round to it.
    void pressAndRelease(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyPress(keyReceiver(), key, modifiers);
        QTest::keyRelease(keyReceiver(), key, modifiers); // the press may have closed a list
        QCoreApplication::sendPostedEvents();
    }
    QWidget* keyReceiver() const
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            return popup->focusWidget() ? popup->focusWidget() : popup;
        return QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
    }

    // The user clicks a tab of the memory editor.
    void showTab(int index)
    {
        QTabBar* tabs = window->tcEditMemory->tabs();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        ASSERT_EQ(tabs->currentIndex(), index);
    }

    // The user scrolls to a grid cell and clicks it.
    void clickCell(MemoryGrid* grid, int column, int row)
    {
        const QModelIndex cell = grid->model()->index(row, column);
        grid->scrollTo(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    }

    // Types `text` into a grid cell, clicking it first; the first key opens
    // the cell's editor.
    void typeIntoGrid(MemoryGrid* grid, int column, int row, const QString& text)
    {
        clickCell(grid, column, row);
        typeIntoFocus(text);
    }

    void typeIntoFocus(const QString& text)
    {
        for (QChar c : text) {
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            QCoreApplication::sendPostedEvents();
        }
    }

    void pressBackspaceInGrid(MemoryGrid* grid)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : grid;
        QTest::keyClick(target, Qt::Key_Backspace);
    }

    // The user empties the focused line edit (Ctrl+A, Delete) and puts
    // `text` into it by `entry`.
    void enterWhole(TextEntry entry, const QString& text)
    {
        auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(edit, nullptr);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        ASSERT_TRUE(edit->text().isEmpty());
        switch (entry) {
        case TextEntry::CtrlV:
            QApplication::clipboard()->setText(text);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            break;
        case TextEntry::ContextMenuPaste: {
            // The menu the right mouse button opens; the user clicks "Paste".
            QApplication::clipboard()->setText(text);
            std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
            QAction* paste = nullptr;
            for (QAction* action : menu->actions()) {
                if (action->text().startsWith(QStringLiteral("&Paste")))
                    paste = action;
            }
            ASSERT_NE(paste, nullptr);
            ASSERT_TRUE(paste->isEnabled());
            paste->trigger();
            break;
        }
        case TextEntry::Drop: {
            QMimeData data;
            data.setText(text);
            const QPoint at = edit->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &enter);
            QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &move);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit, &drop);
            break;
        }
        }
    }

    MemoryImage& image() { return window->image(); }

    std::unique_ptr<ProgrammerWindow> window;
    // The window's own file dialogs, for tests that answer the real dialog.
    std::function<QString(const QString&)> windowsOwnOpenDialog;
    std::function<QString(const QString&, const QString&)> windowsOwnSaveDialog;
    QString fileToOpen;
    QString fileToSave;
    QString presetSaveName;
    QStringList errors;
    int invalidInputReports = 0;
};
