#include "programmer/image/hexreader.h"
#include "windowfixture.h"

#include <QTemporaryDir>

namespace {

using MemoryEditorTest = ProgrammerWindowTest;

struct LabelCase {
    int tab;
    int column;
    int row;
    const char* address;
};

class EditorLabels : public ProgrammerWindowTest, public ::testing::WithParamInterface<LabelCase> {};

MemoryGrid* gridOf(ProgrammerWindow& window, int tab)
{
    MemoryGrid* grids[] = {window.tcEditMemory->sgFLASH(), window.tcEditMemory->sgEEprom(),
                           window.tcEditMemory->sg2000()};
    return grids[tab];
}

TEST_P(EditorLabels, showTheSelectedCellsAddress)
{
    chooseChip(0); // all rows shown
    const LabelCase& c = GetParam();
    showTab(c.tab);
    clickCell(gridOf(*window, c.tab), c.column, c.row);
    EXPECT_EQ(window->tcEditMemory->lbAddr()->text(), c.address);
}

INSTANTIATE_TEST_SUITE_P(Table, EditorLabels, ::testing::Values(
    LabelCase{0, 8, 1023, "A=1FFF"},
    LabelCase{1, 16, 15, "A=FF"},
    LabelCase{2, 8, 0, "A=2007"},
    LabelCase{0, 3, 2, "A=0012"}));

// Every way toward the address column ends in column 1 of the row.
struct AddressColumnCase {
    const char* name;
    int tab;
    int column; // clicked first
    int row;
    Qt::Key key; // then pressed; Qt::Key_unknown for none
    Qt::KeyboardModifiers modifiers;
    int clickedColumn; // then clicked in the same row; -1 for none
    const char* address;
};

class AddressColumn : public ProgrammerWindowTest, public ::testing::WithParamInterface<AddressColumnCase> {};

TEST_P(AddressColumn, neverBecomesTheCurrentCell)
{
    const AddressColumnCase& c = GetParam();
    image().SetFlashCell(0x0F, "0ABC"); // the word before row 2, which a wrong label would show
    showTab(c.tab);
    MemoryGrid* grid = gridOf(*window, c.tab);
    clickCell(grid, c.column, c.row);
    if (c.key != Qt::Key_unknown)
        QTest::keyClick(grid, c.key, c.modifiers);
    if (c.clickedColumn >= 0)
        clickCell(grid, c.clickedColumn, c.row);
    EXPECT_EQ(grid->currentIndex().column(), 1);
    EXPECT_EQ(window->tcEditMemory->lbAddr()->text(), c.address);
    EXPECT_EQ(window->tcEditMemory->lbData()->text(), c.tab == 1 ? "D=FF" : "D=3FFF");
}

INSTANTIATE_TEST_SUITE_P(Table, AddressColumn, ::testing::Values(
    AddressColumnCase{"LeftFromColumn1", 0, 1, 2, Qt::Key_Left, Qt::NoModifier, -1, "A=0010"},
    AddressColumnCase{"Home", 0, 5, 2, Qt::Key_Home, Qt::NoModifier, -1, "A=0010"},
    AddressColumnCase{"CtrlHome", 0, 5, 2, Qt::Key_Home, Qt::ControlModifier, -1, "A=0000"},
    AddressColumnCase{"ClickOnTheAddress", 0, 5, 2, Qt::Key_unknown, Qt::NoModifier, 0, "A=0010"},
    AddressColumnCase{"EepromLeft", 1, 1, 3, Qt::Key_Left, Qt::NoModifier, -1, "A=30"},
    AddressColumnCase{"ConfigHome", 2, 4, 0, Qt::Key_Home, Qt::NoModifier, -1, "A=2000"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(MemoryEditorTest, typingAfterLeftGoesIntoColumnOne)
{
    MemoryGrid* flash = window->tcEditMemory->sgFLASH();
    clickCell(flash, 1, 2);
    QTest::keyClick(flash, Qt::Key_Left);
    typeIntoFocus("12");
    EXPECT_EQ(image().FlashCell(0x10), "12");
    EXPECT_EQ(image().FlashCell(0x0F), "3FFF");
}

// A smaller chip hides rows; the current cell moves up into the rows shown,
// as in a string grid, and typing then changes a word that is shown.
TEST_F(MemoryEditorTest, aSmallerChipMovesTheCurrentCellIntoTheShownRows)
{
    chooseChip(0);
    MemoryGrid* flash = window->tcEditMemory->sgFLASH();
    MemoryGrid* eeprom = window->tcEditMemory->sgEEprom();
    showTab(1);
    clickCell(eeprom, 1, 0);
    QTest::keyClick(eeprom, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(window->tcEditMemory->lbAddr()->text(), "A=FF");
    showTab(0);
    clickCell(flash, 1, 0);
    QTest::keyClick(flash, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(window->tcEditMemory->lbAddr()->text(), "A=1FFF");

    chooseChip(5); // 128 Flash rows, 8 EEPROM rows
    EXPECT_EQ(flash->currentIndex().row(), 127);
    EXPECT_EQ(window->tcEditMemory->lbAddr()->text(), "A=03FF");
    EXPECT_EQ(window->tcEditMemory->lbData()->text(), "D=3FFF");
    flash->setFocus(Qt::TabFocusReason);
    typeIntoFocus("12");
    EXPECT_EQ(image().FlashCell(0x3FF), "12");
    EXPECT_EQ(image().FlashCell(0x1FFF), "3FFF");

    showTab(1);
    EXPECT_EQ(eeprom->currentIndex().row(), 7);
    EXPECT_EQ(window->tcEditMemory->lbAddr()->text(), "A=7F");
}

TEST_F(MemoryEditorTest, startsWithTheInitialCaptions)
{
    EXPECT_EQ(window->tcEditMemory->lbAddr()->text(), ru("А=0000")); // Cyrillic А
    EXPECT_EQ(window->tcEditMemory->lbData()->text(), "D=FFFF");
    EXPECT_TRUE(window->tcEditMemory->lbMnem()->text().isEmpty());
    EXPECT_TRUE(window->tcEditMemory->sgFLASH()->isVisible());
    EXPECT_FALSE(window->tcEditMemory->sgEEprom()->isVisible());
}

TEST_F(MemoryEditorTest, cutsTypedCellsToTheirWidth)
{
    MemoryGrid* flash = window->tcEditMemory->sgFLASH();
    typeIntoGrid(flash, 1, 0, "12345");
    EXPECT_EQ(image().FlashCell(0), "1234");

    showTab(1);
    typeIntoGrid(window->tcEditMemory->sgEEprom(), 1, 0, "a");
    EXPECT_EQ(image().EepromCell(0), "A");
}

TEST_F(MemoryEditorTest, ignoresNonHexCharactersAndBackspaceInAGrid)
{
    MemoryGrid* flash = window->tcEditMemory->sgFLASH();
    typeIntoGrid(flash, 2, 0, "g ");
    pressBackspaceInGrid(flash);
    EXPECT_EQ(image().FlashCell(1), "3FFF");
}

TEST_F(MemoryEditorTest, showsTheInstructionOnlyAtTheNextSelection)
{
    MemoryGrid* flash = window->tcEditMemory->sgFLASH();
    clickCell(flash, 2, 0);
    EXPECT_EQ(window->tcEditMemory->lbMnem()->text(), "addlw FFh");
    typeIntoFocus("2805");
    EXPECT_EQ(window->tcEditMemory->lbMnem()->text(), "addlw FFh");
    clickCell(flash, 3, 0);
    clickCell(flash, 2, 0);
    EXPECT_EQ(window->tcEditMemory->lbMnem()->text(), "goto 0005h");
    EXPECT_EQ(window->tcEditMemory->lbData()->text(), "D=2805");

    showTab(1);
    EXPECT_FALSE(window->tcEditMemory->lbMnem()->isVisible());
    showTab(0);
    EXPECT_TRUE(window->tcEditMemory->lbMnem()->isVisible());
    EXPECT_TRUE(window->tcEditMemory->lbMnem()->text().isEmpty());
}

TEST_F(MemoryEditorTest, editingKeepsTheOriginColour)
{
    image().SetOrigin(ImagePart::Flash, OriginColour::Blue);
    typeIntoGrid(window->tcEditMemory->sgFLASH(), 1, 0, "1");
    EXPECT_EQ(image().Origin(ImagePart::Flash), OriginColour::Blue);
    const QModelIndex cell = window->tcEditMemory->sgFLASH()->model()->index(0, 1);
    EXPECT_EQ(cell.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
}

TEST_F(MemoryEditorTest, maskedFieldsTakeOnlyHexDigitsAndBackspaceBlanks)
{
    MaskedHexEdit* field = window->meEndRdFL;
    field->setFocus();
    field->setCursorPosition(0);
    QTest::keyClicks(field, "g-a");
    EXPECT_EQ(field->hexText(), "A3FF");
    field->setCursorPosition(2);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->hexText(), "A_FF");
}

// A click on the right of a field, beyond its last place, and a digit: it
// lands on the last place, as on any other place.
TEST_F(MemoryEditorTest, aDigitTypedAfterAClickBeyondTheLastPlaceLandsOnIt)
{
    const std::pair<MaskedHexEdit*, const char*> cases[] = {{window->meEndRdFL, "03F7"}, {window->meEndRdEE, "77"}};
    for (const auto& [field, after] : cases) {
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 3, field->height() / 2));
        ASSERT_TRUE(field->hasFocus()) << field->objectName().toStdString();
        QTest::keyClick(field, Qt::Key_7);
        EXPECT_EQ(field->hexText(), after);
    }
}

// A field with a blanked place, and the focus in it.
class IncompleteField : public ProgrammerWindowTest {
protected:
    void SetUp() override
    {
        ProgrammerWindowTest::SetUp();
        field = window->meBegFL;
        QTest::mouseClick(field, Qt::LeftButton);
        field->setCursorPosition(1);
        QTest::keyClick(field, Qt::Key_Backspace);
        ASSERT_EQ(field->hexText(), "_000");
    }

    // Lets a report that was put off to the next pass of the event loop come.
    static void settle()
    {
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
    }

    static void activate(QWidget* top)
    {
        top->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([top] { return QApplication::activeWindow() == top; }));
    }

    MaskedHexEdit* field = nullptr;
};

TEST_F(IncompleteField, cannotBeLeftForAnotherControlUntilEscAbandonsIt)
{
    QTest::mouseClick(window->edTprg, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return invalidInputReports == 1; }));
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == field; }));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(field->hexText(), "0000");
    QTest::mouseClick(window->edTprg, Qt::LeftButton);
    settle();
    EXPECT_EQ(invalidInputReports, 1);
    EXPECT_EQ(QApplication::focusWidget(), window->edTprg);
}

TEST_F(IncompleteField, switchingToAnotherProgramAndBackIsNotLeavingIt)
{
    QWidget otherProgram;
    otherProgram.show();
    activate(&otherProgram);
    settle();
    EXPECT_EQ(invalidInputReports, 0);
    activate(window.get());
    EXPECT_EQ(QApplication::focusWidget(), field);
    settle();
    EXPECT_EQ(invalidInputReports, 0);

    QTest::mouseClick(window->edTprg, Qt::LeftButton); // still the change begun before
    EXPECT_TRUE(QTest::qWaitFor([this] { return invalidInputReports == 1; }));
}

TEST_F(IncompleteField, ourOwnFileDialogIsNotLeavingIt)
{
    int reportsWhileDialogShown = -1;
    window->chooseFileToOpen = [this, &reportsWhileDialogShown](const QString&) {
        QWidget dialog(window.get(), Qt::Dialog);
        dialog.show();
        activate(&dialog);
        settle();
        reportsWhileDialogShown = invalidInputReports;
        dialog.hide();
        activate(window.get());
        return QString(); // cancelled
    };
    pressAndRelease(Qt::Key_F3);
    EXPECT_EQ(reportsWhileDialogShown, 0);
    settle();
    EXPECT_EQ(invalidInputReports, 0);
    EXPECT_EQ(QApplication::focusWidget(), field);
}

} // namespace

namespace {

// Pasted and dropped text passes the key filter's rule: hex digits only,
// upper-cased, and the cell keeps its 4 or 2 characters.
struct WholeTextCase {
    const char* name;
    TextEntry entry;
    int tab;
    const char* kept;
};

class WholeTextIntoACell : public ProgrammerWindowTest, public ::testing::WithParamInterface<WholeTextCase> {};

TEST_P(WholeTextIntoACell, keepsOnlyWhatTheKeyFilterLetsIn)
{
    const WholeTextCase& c = GetParam();
    showTab(c.tab);
    MemoryGrid* grid = c.tab == 0 ? window->tcEditMemory->sgFLASH() : window->tcEditMemory->sgEEprom();
    const QModelIndex cell = grid->model()->index(0, 2);
    clickCell(grid, 2, 0);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center()); // opens its editor
    enterWhole(c.entry, "b x2y-ä3\n45");
    const QString stored = c.tab == 0 ? image().FlashCell(1) : image().EepromCell(1);
    EXPECT_EQ(stored, c.kept);
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget())->text(), c.kept);
}

INSTANTIATE_TEST_SUITE_P(Table, WholeTextIntoACell, ::testing::Values(
    WholeTextCase{"FlashCtrlV", TextEntry::CtrlV, 0, "B234"},
    WholeTextCase{"FlashContextMenu", TextEntry::ContextMenuPaste, 0, "B234"},
    WholeTextCase{"FlashDrop", TextEntry::Drop, 0, "B234"},
    WholeTextCase{"EepromCtrlV", TextEntry::CtrlV, 1, "B2"},
    WholeTextCase{"EepromDrop", TextEntry::Drop, 1, "B2"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(MemoryEditorTest, aPastedCellIsSavedAsAValidHexFile)
{
    QTemporaryDir dir;
    MemoryGrid* flash = window->tcEditMemory->sgFLASH();
    clickCell(flash, 1, 0);
    QTest::mouseDClick(flash->viewport(), Qt::LeftButton, {}, flash->visualRect(flash->model()->index(0, 1)).center());
    enterWhole(TextEntry::CtrlV, "2xyz");
    EXPECT_EQ(image().FlashCell(0), "2");
    window->meEndFL->setText("0001");
    fileToSave = dir.filePath("out.hex");
    window->sbWriteFileClick();
    MemoryImage reread;
    const HexFileLoad load = ReadHexFile(reread, fileToSave);
    ASSERT_TRUE(load.opened);
    EXPECT_FALSE(load.result.fileError);
    EXPECT_EQ(reread.FlashCell(0), "0002");
}

} // namespace
