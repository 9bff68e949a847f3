// A cell edited in one of the three grids, then a file command from its hot
// key and the real file dialog answered from the keyboard: the program lives
// on and the edit is kept. F2 on a grid also opens the current cell's editor,
// so the key's release goes to that editor, which the dialog closes (and Qt
// deletes) when it takes the focus.

#include "programmer/image/hexreader.h"
#include "windowfixture.h"

#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

struct GridEdit {
    const char* name;
    int tab; // 0 Flash, 1 EEPROM, 2 ID and configuration
    int column;
    const char* typed; // the configuration word's 4 digits run ShowConfigWord
    ImagePart part;
    int cell;
    const char* reloaded; // the cell as a saved file brings it back
    // A file record for another cell of the same part, and what it loads.
    const char* otherRecord;
    int otherCell;
    const char* otherText;
};

enum class FileCommand { SaveCancelled, Save, LoadCancelled, Load };

const GridEdit kGridEdits[] = {
    {"Flash", 0, 1, "12", ImagePart::Flash, 0, "0012", ":02002000BC0A18", 0x10, "0ABC"},
    {"Eeprom", 1, 1, "12", ImagePart::Eeprom, 0, "12", ":02420A00340086", 5, "34"},
    {"ConfigurationWord", 2, 8, "3FB4", ImagePart::Config, 7, "3FB4", ":02400000010BB2", 0, "0B01"},
};

std::string CommandName(FileCommand command)
{
    switch (command) {
    case FileCommand::SaveCancelled: return "F2Esc";
    case FileCommand::Save: return "F2Save";
    case FileCommand::LoadCancelled: return "F3Esc";
    case FileCommand::Load: return "F3Load";
    }
    return {};
}

class EditThenFileDialog : public ProgrammerWindowTest,
                           public ::testing::WithParamInterface<std::tuple<GridEdit, FileCommand>> {
protected:
    void SetUp() override
    {
        ProgrammerWindowTest::SetUp();
        window->chooseFileToOpen = windowsOwnOpenDialog;
        window->chooseFileToSave = windowsOwnSaveDialog;
    }

    // A key as the keyboard delivers it: its press and its release each go
    // to the control that has the focus when they arrive.
    void key(Qt::Key key) { QTest::keyClick(window->windowHandle(), key); }
    void type(const QString& text, QWindow* into)
    {
        for (QChar c : text)
            QTest::keyClick(into, c.toLatin1());
    }

    // Answers the next file dialog once it is up: Esc, or, in the test's
    // folder, a file name typed into its name field and Enter. A dialog that
    // the keys leave standing is closed after a while, so that the test
    // fails instead of waiting for good under the dialog's event loop.
    void answerFileDialog(std::optional<QString> name)
    {
        auto* poll = new QTimer(window.get());
        auto answeredAt = std::make_shared<QElapsedTimer>();
        QObject::connect(poll, &QTimer::timeout, window.get(), [this, poll, name, answeredAt] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (answeredAt->isValid()) {
                if (dialog == nullptr) {
                    poll->stop();
                    poll->deleteLater();
                } else if (answeredAt->elapsed() > 10000) {
                    dialogLeftStanding = true;
                    dialog->reject();
                }
                return;
            }
            if (dialog == nullptr || !dialog->isVisible())
                return;
            answeredAt->start();
            dialogAnswered = true;
            if (!name) {
                QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
                return;
            }
            // The folder the user has gone to; a typed path would do as well,
            // but the dialog's completion of each folder comes in late.
            dialog->setDirectory(dir.path());
            type(*name, dialog->windowHandle());
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
        });
        poll->start(10);
    }

    QString cellText(ImagePart part, int cell) { return image().Cell(part, cell); }

    QTemporaryDir dir;
    bool dialogAnswered = false;
    bool dialogLeftStanding = false;
};

TEST_P(EditThenFileDialog, keepsTheProgramAliveAndTheEdit)
{
    const auto& [edit, command] = GetParam();
    const bool saving = command == FileCommand::SaveCancelled || command == FileCommand::Save;
    const bool cancelled = command == FileCommand::SaveCancelled || command == FileCommand::LoadCancelled;
    const QString name = saving ? "saved.hex" : "other.hex";
    const QString path = dir.filePath(name);
    if (!saving) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(edit.otherRecord) + "\r\n:00000001FF\r\n");
    }

    showTab(edit.tab);
    MemoryGrid* grid = edit.tab == 0   ? window->tcEditMemory->sgFLASH()
                       : edit.tab == 1 ? window->tcEditMemory->sgEEprom()
                                       : window->tcEditMemory->sg2000();
    clickCell(grid, edit.column, 0);
    type(edit.typed, window->windowHandle()); // the first digit opens the cell's editor
    key(Qt::Key_Return);
    ASSERT_EQ(cellText(edit.part, edit.cell), edit.typed);
    ASSERT_EQ(QApplication::focusWidget(), grid);

    answerFileDialog(cancelled ? std::nullopt : std::optional<QString>(name));
    key(saving ? Qt::Key_F2 : Qt::Key_F3);
    const QString outcome = cancelled ? QString() : saving ? ru("Программа - в файле") : ru("Файл в программаторе");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return dialogAnswered && QApplication::activeModalWidget() == nullptr && window->edText1->text() == outcome;
    }, 20000)) << "status: " << window->edText1->text().toStdString();
    ASSERT_FALSE(dialogLeftStanding);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();

    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(cellText(edit.part, edit.cell), edit.typed);
    if (command == FileCommand::Save) {
        MemoryImage reread;
        const HexFileLoad load = ReadHexFile(reread, path);
        ASSERT_TRUE(load.opened);
        EXPECT_EQ(reread.Cell(edit.part, edit.cell), edit.reloaded);
    }
    if (command == FileCommand::Load) {
        EXPECT_EQ(cellText(edit.part, edit.otherCell), edit.otherText);
    }
    if (command == FileCommand::SaveCancelled) {
        EXPECT_FALSE(QFile::exists(path));
    }

    // The keys still work: F4 erases the editor.
    key(Qt::Key_F4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->edText1->text() == ru("Редактор стерт"); }));
}

INSTANTIATE_TEST_SUITE_P(Table, EditThenFileDialog,
                         ::testing::Combine(::testing::ValuesIn(kGridEdits),
                                            ::testing::Values(FileCommand::SaveCancelled, FileCommand::Save,
                                                              FileCommand::LoadCancelled, FileCommand::Load)),
                         [](const auto& row) {
                             return std::string(std::get<0>(row.param).name) + CommandName(std::get<1>(row.param));
                         });

} // namespace
