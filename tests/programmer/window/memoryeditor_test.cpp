#include "windowfixture.h"

namespace {

using MemoryEditorTest = ProgrammerWindowTest;

struct LabelCase {
    int tab;
    int column;
    int row;
    const char* address;
};

class EditorLabels : public ProgrammerWindowTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(EditorLabels, showTheSelectedCellsAddress)
{
    chooseChip(0); // all rows shown
    const LabelCase& c = GetParam();
    window->tcEditMemory->tabs()->setCurrentIndex(c.tab);
    MemoryGrid* grids[] = {window->tcEditMemory->sgFLASH(), window->tcEditMemory->sgEEprom(),
                           window->tcEditMemory->sg2000()};
    grids[c.tab]->setCurrentIndex(grids[c.tab]->model()->index(c.row, c.column));
    EXPECT_EQ(window->tcEditMemory->lbAddr()->text(), c.address);
}

INSTANTIATE_TEST_SUITE_P(Table, EditorLabels, ::testing::Values(
    LabelCase{0, 8, 1023, "A=1FFF"},
    LabelCase{1, 16, 15, "A=FF"},
    LabelCase{2, 8, 0, "A=2007"},
    LabelCase{0, 3, 2, "A=0012"}));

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

    window->tcEditMemory->tabs()->setCurrentIndex(1);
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
    flash->setCurrentIndex(flash->model()->index(0, 2));
    EXPECT_EQ(window->tcEditMemory->lbMnem()->text(), "addlw FFh");
    typeIntoGrid(flash, 2, 0, "2805");
    EXPECT_EQ(window->tcEditMemory->lbMnem()->text(), "addlw FFh");
    flash->setCurrentIndex(flash->model()->index(0, 3));
    flash->setCurrentIndex(flash->model()->index(0, 2));
    EXPECT_EQ(window->tcEditMemory->lbMnem()->text(), "goto 0005h");
    EXPECT_EQ(window->tcEditMemory->lbData()->text(), "D=2805");

    window->tcEditMemory->tabs()->setCurrentIndex(1);
    EXPECT_FALSE(window->tcEditMemory->lbMnem()->isVisible());
    window->tcEditMemory->tabs()->setCurrentIndex(0);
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

TEST_F(MemoryEditorTest, anIncompleteFieldCannotBeLeftUntilEscAbandonsIt)
{
    MaskedHexEdit* field = window->meBegFL;
    field->setFocus();
    field->setCursorPosition(1);
    QTest::keyClick(field, Qt::Key_Backspace);
    window->edTprg->setFocus();
    QTRY_COMPARE(invalidInputReports, 1);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(field->hexText(), "0000");
    window->edTprg->setFocus();
    QTest::qWait(20);
    EXPECT_EQ(invalidInputReports, 1);
}

} // namespace
