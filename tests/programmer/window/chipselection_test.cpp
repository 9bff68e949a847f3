#include "windowfixture.h"

namespace {

using ChipSelection = ProgrammerWindowTest;

struct ChipCase {
    int position;
    const char* boxText;
    const char* endFL;
    int flashRows;
    const char* sizeFL;
    const char* endEE;
    int eepromRows;
    const char* sizeEE;
    int fieldsShown;
    bool calibrationControls;
};

class ChipChoice : public ProgrammerWindowTest, public ::testing::WithParamInterface<ChipCase> {};

int shownRows(MemoryGrid* grid)
{
    int rows = 0;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        rows += grid->isRowHidden(r) ? 0 : 1;
    return rows;
}

TEST_P(ChipChoice, reshapesTheWindowForTheChip)
{
    const ChipCase& c = GetParam();
    chooseChip(c.position);
    EXPECT_EQ(window->cbTipPic->currentText(), c.boxText);
    EXPECT_EQ(window->meEndFL->hexText(), c.endFL);
    EXPECT_EQ(shownRows(window->tcEditMemory->sgFLASH()), c.flashRows);
    EXPECT_EQ(window->lbSizeFL->text(), c.sizeFL);
    EXPECT_EQ(window->meEndEE->hexText(), c.endEE);
    EXPECT_EQ(shownRows(window->tcEditMemory->sgEEprom()), c.eepromRows);
    EXPECT_EQ(window->lbSizeEE->text(), c.sizeEE);
    for (int n = 0; n < 9; ++n) {
        EXPECT_EQ(window->lbCfg[n]->isVisible(), n < c.fieldsShown) << n;
        EXPECT_EQ(window->cbCfg[n]->isVisible(), n < c.fieldsShown) << n;
    }
    EXPECT_EQ(window->cbPgmCalibr->isVisible(), c.calibrationControls);
    EXPECT_EQ(window->meCalibr->isVisible(), c.calibrationControls);
    EXPECT_FALSE(window->btRetlw->isVisible());
    EXPECT_TRUE(window->edText1->text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, ChipChoice, ::testing::Values(
    ChipCase{0, "pic16f876", "1FFF", 1024, "FL=8192", "FF", 16, "EE=256", 9, false},
    ChipCase{5, "pic12f629", "03FE", 128, "FL=1024", "7F", 8, "EE=128", 8, true},
    ChipCase{9, "pic16f84a", "03FF", 128, "FL=1024", "3F", 4, "EE=64", 4, false},
    ChipCase{3, "pic16f628a", "07FF", 256, "FL=2048", "7F", 8, "EE=128", 8, false},
    // The chips added after the first ten: their rows alone reshape the
    // window. The pic16f874a shares the pic16f873a's text and, as the
    // pic12f629's family does, shows its first name.
    ChipCase{10, "pic16f627a", "03FF", 128, "FL=1024", "7F", 8, "EE=128", 8, false},
    ChipCase{11, "pic16f648a", "0FFF", 512, "FL=4096", "FF", 16, "EE=256", 8, false},
    ChipCase{12, "pic16f873a", "0FFF", 512, "FL=4096", "7F", 8, "EE=128", 9, false},
    ChipCase{13, "pic16f873a", "0FFF", 512, "FL=4096", "7F", 8, "EE=128", 9, false}),
    [](const auto& row) { return "position" + std::to_string(row.param.position); });

TEST_F(ChipSelection, startsWithPic12f675Applied)
{
    EXPECT_EQ(window->cbTipPic->currentText(), "pic12f675");
    EXPECT_EQ(window->chipPosition(), 5);
    EXPECT_EQ(window->meCalibr->hexText(), "FF");
    EXPECT_EQ(window->meEndFL->hexText(), "03FE");
    EXPECT_FALSE(window->sbModeP->isEnabled());
    EXPECT_EQ(window->sbModeP->text(), "Pgm");
    EXPECT_EQ(window->meID->hexText(), "FFFF");
    EXPECT_EQ(image().ConfigCell(7), "3FFF");
}

TEST_F(ChipSelection, modeButtonFollowsTheListPosition)
{
    chooseChip(0);
    EXPECT_TRUE(window->sbModeP->isEnabled());
    QTest::mouseClick(window->sbModeP, Qt::LeftButton);
    EXPECT_EQ(window->sbModeP->text(), "ErsPgm");

    chooseChip(8); // stays pressed, enabled, "ErsPgm"
    EXPECT_TRUE(window->sbModeP->isEnabled());
    EXPECT_TRUE(window->sbModeP->isChecked());
    EXPECT_EQ(window->sbModeP->text(), "ErsPgm");

    chooseChip(5);
    EXPECT_FALSE(window->sbModeP->isEnabled());
    EXPECT_FALSE(window->sbModeP->isChecked());
    EXPECT_EQ(window->sbModeP->text(), "Pgm");

    chooseChip(9);
    EXPECT_FALSE(window->sbModeP->isEnabled());
    EXPECT_TRUE(window->sbModeP->isChecked());
    EXPECT_EQ(window->sbModeP->text(), "ErsPgm");

    chooseChip(0); // enabled again, still pressed
    EXPECT_TRUE(window->sbModeP->isEnabled());
    EXPECT_TRUE(window->sbModeP->isChecked());
    EXPECT_EQ(window->sbModeP->text(), "ErsPgm");

    chooseChip(12); // the pic16f873a's mode is chosen as the pic16f876a's
    EXPECT_TRUE(window->sbModeP->isEnabled());
    chooseChip(10); // the pic16f627a programs as the pic16f628a: "Pgm"
    EXPECT_FALSE(window->sbModeP->isEnabled());
    EXPECT_EQ(window->sbModeP->text(), "Pgm");
}

TEST_F(ChipSelection, anotherChipKeepsTheConfigurationWordAndShowsIt)
{
    chooseChip(0);
    image().SetConfigCell(7, "3F7F");
    window->ShowConfigWord();
    chooseChip(2);
    EXPECT_EQ(image().ConfigCell(7), "3F7F");
    EXPECT_FALSE(window->cbCfg[8]->isVisible());
    EXPECT_EQ(window->cbCfg[0]->currentText(), "ER+"); // 0x13 of 0x3F7F
}

// The box then shows another name than the item chosen; leaving the box or
// pressing Enter in it must not turn that name into a choice.
struct KeptChoiceCase {
    int position;
    const char* shown;
};

class ListChoice : public ProgrammerWindowTest, public ::testing::WithParamInterface<KeptChoiceCase> {
protected:
    // Back into the box with the mouse, Enter there, then Tab away.
    void enterInTheBoxAndLeaveIt()
    {
        QTest::mouseClick(window->cbTipPic->lineEdit(), Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), window->cbTipPic);
        pressAndRelease(Qt::Key_Return);
        pressAndRelease(Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), window->cbTipPic);
    }
};

TEST_P(ListChoice, staysAsChosenWhenTheBoxLosesTheFocusOrGetsEnter)
{
    const KeptChoiceCase& c = GetParam();
    chooseChip(c.position);
    EXPECT_EQ(QApplication::focusWidget(), window->edText1); // the box gave the focus away
    enterInTheBoxAndLeaveIt();
    EXPECT_EQ(window->chipPosition(), c.position);
    EXPECT_EQ(window->cbTipPic->currentIndex(), c.position);
    EXPECT_EQ(window->cbTipPic->currentText(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Table, ListChoice, ::testing::Values(
    KeptChoiceCase{9, "pic16f84a"},
    KeptChoiceCase{5, "pic12f629"},
    KeptChoiceCase{6, "pic12f629"},
    KeptChoiceCase{7, "pic12f629"},
    KeptChoiceCase{1, "pic16f876a"}),
    [](const auto& row) { return "position" + std::to_string(row.param.position); });

TEST_F(ChipSelection, typedTextGetsNoListPositionWhenTheBoxIsLeft)
{
    chooseChip(7);
    QTest::mouseClick(window->cbTipPic->lineEdit(), Qt::LeftButton);
    QTest::keyClicks(QApplication::focusWidget(), "pic16f628");
    pressAndRelease(Qt::Key_Return);
    pressAndRelease(Qt::Key_Tab);
    EXPECT_EQ(window->chipPosition(), -1);
    EXPECT_EQ(&window->chipInForce(), ProgrammerWindow::ChipAtBoxPosition(7));
    EXPECT_EQ(window->cbTipPic->currentText(), "pic12f629");
    EXPECT_EQ(window->lbSizeFL->text(), "FL=1024");
}

TEST_F(ChipSelection, typingIntoTheBoxReappliesTheFamilyAppliedLast)
{
    chooseChip(0);
    window->cbTipPic->lineEdit()->setFocus();
    QTest::keyClick(window->cbTipPic->lineEdit(), Qt::Key_X);
    EXPECT_EQ(window->cbTipPic->currentText(), "pic16f876");
    EXPECT_EQ(window->lbSizeFL->text(), "FL=8192");
}

TEST_F(ChipSelection, aSmallChipKeepsTheWordsOfALargeImage)
{
    chooseChip(0);
    image().SetFlashCell(0x1FFF, "1234");
    chooseChip(5);
    EXPECT_TRUE(window->tcEditMemory->sgFLASH()->isRowHidden(0x1FFF / 8));
    chooseChip(0);
    EXPECT_FALSE(window->tcEditMemory->sgFLASH()->isRowHidden(0x1FFF / 8));
    EXPECT_EQ(image().FlashCell(0x1FFF), "1234");
}

// --- configuration word and ID ---

TEST_F(ChipSelection, composesTheWordFromTheFieldBoxes)
{
    chooseChip(0);
    for (int k = 0; k < 9; ++k)
        chooseOption(k, 0);
    EXPECT_EQ(image().ConfigCell(7), "0400");
    for (int k = 0; k < 9; ++k)
        chooseOption(k, window->chip().Fields[k].LastOption);
    EXPECT_EQ(image().ConfigCell(7), "3FFF");

    chooseChip(8);
    chooseOption(0, 1); // XT
    chooseOption(1, 1); // Wdt on
    chooseOption(2, 0); // PwrT on
    chooseOption(3, 1); // CPfe off
    EXPECT_EQ(image().ConfigCell(7), "3FF5");

    chooseChip(4);
    for (int k = 0; k < 8; ++k)
        chooseOption(k, window->chip().Fields[k].LastOption);
    EXPECT_EQ(image().ConfigCell(7), "31FF");
}

TEST_F(ChipSelection, aFieldWithoutSelectionKeepsItsBitsWhenAnotherFieldChanges)
{
    image().SetConfigCell(7, "1FCF");
    chooseChip(0);
    EXPECT_EQ(window->cbCfg[8]->currentIndex(), -1); // CP bits 0x1000 match no option
    chooseOption(1, 0); // Wdt off
    EXPECT_EQ(image().ConfigCell(7), "1FCB");
}

TEST_F(ChipSelection, typingTheConfigurationCellShowsItsFields)
{
    chooseChip(0);
    showTab(2);
    typeIntoGrid(window->tcEditMemory->sg2000(), 8, 0, "3F7F");
    EXPECT_EQ(image().ConfigCell(7), "3F7F");
    const char* expected[] = {"RC", "вкл", "выкл", "разр", "Hпрг", "выкл", "разр", "выкл", "выкл"};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(window->cbCfg[k]->currentText(), ru(expected[k])) << k;
}

// The last digit and Enter come in one burst, so Enter is still waiting when
// the fields are shown, with events processed between them; the editor that
// Enter closes is deleted by then.
TEST_F(ChipSelection, enterTypedAheadOfTheConfigurationFieldsClosesTheCell)
{
    chooseChip(0);
    showTab(2);
    MemoryGrid* grid = window->tcEditMemory->sg2000();
    typeIntoGrid(grid, 8, 0, "3F7");
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(qobject_cast<QLineEdit*>(editor), nullptr);
    for (const auto& [key, text] : {std::pair{Qt::Key_F, "F"}, std::pair{Qt::Key_Return, "\r"}}) {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(editor, new QKeyEvent(type, key, Qt::NoModifier, QString::fromLatin1(text)));
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::focusWidget() == grid && window->cbCfg[0]->currentText() == "RC"; }));
    EXPECT_EQ(image().ConfigCell(7), "3F7F");
    EXPECT_EQ(window->cbCfg[8]->currentText(), ru("выкл"));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ChipSelection, aFifthCharacterInAConfigurationCellIsCut)
{
    showTab(2);
    typeIntoGrid(window->tcEditMemory->sg2000(), 5, 0, "12345");
    EXPECT_EQ(image().ConfigCell(4), "1234");
}

TEST_F(ChipSelection, idDigitsFlowBetweenCellsAndTheIdField)
{
    showTab(2);
    typeIntoGrid(window->tcEditMemory->sg2000(), 2, 0, "3FF5");
    EXPECT_EQ(window->meID->hexText(), "F5FF");
    for (int n : {0, 2, 3})
        EXPECT_EQ(image().ConfigCell(n), "3FFF") << n;
    EXPECT_EQ(image().ConfigCell(1), "3FF5");

    window->meID->setFocus();
    window->meID->setCursorPosition(2);
    QTest::keyClick(window->meID, Qt::Key_A);
    EXPECT_EQ(window->meID->hexText(), "F5AF");
    EXPECT_EQ(image().ConfigCell(2), "3FFA");
    EXPECT_EQ(image().ConfigCell(0), "3FFF");
    EXPECT_EQ(image().ConfigCell(1), "3FF5");
}

// --- calibration word ---

TEST_F(ChipSelection, calibrationControlsKeepTheWordInStep)
{
    EXPECT_EQ(image().FlashCell(0x3FF), "3FFF");
    window->cbPgmCalibr->click(); // set
    EXPECT_EQ(window->meEndFL->hexText(), "03FF");
    EXPECT_TRUE(window->btRetlw->isVisible());
    EXPECT_TRUE(window->meCalibr->isVisible());
    window->btRetlw->click();
    EXPECT_EQ(image().FlashCell(0x3FF), "34FF");

    window->cbPgmCalibr->click(); // cleared
    EXPECT_EQ(window->meEndFL->hexText(), "03FE");
    EXPECT_FALSE(window->btRetlw->isVisible());
    EXPECT_FALSE(window->meCalibr->isVisible());

    window->meEndFL->setText("0100");
    window->cbPgmCalibr->click();
    EXPECT_EQ(window->meEndFL->hexText(), "03FF");
    window->meEndFL->setText("0100");
    window->cbPgmCalibr->click();
    EXPECT_EQ(window->meEndFL->hexText(), "0100");
}

TEST_F(ChipSelection, typingACalibrationByteKeepsTheHighPart)
{
    window->meCalibr->setFocus();
    window->meCalibr->setCursorPosition(0);
    QTest::keyClicks(window->meCalibr, "4C");
    EXPECT_EQ(image().FlashCell(0x3FF), "3F4C");

    image().SetFlashCell(0x3FF, "3480");
    window->meCalibr->setText("80");
    EXPECT_EQ(image().FlashCell(0x3FF), "3480");
    window->meCalibr->setCursorPosition(0);
    QTest::keyClicks(window->meCalibr, "4C");
    EXPECT_EQ(image().FlashCell(0x3FF), "344C");
}

TEST_F(ChipSelection, aChipWithoutCalibrationHidesItsControlsAndKeepsTheWord)
{
    image().SetFlashCell(0x3FF, "3480");
    chooseChip(0);
    EXPECT_FALSE(window->cbPgmCalibr->isVisible());
    EXPECT_FALSE(window->meCalibr->isVisible());
    EXPECT_FALSE(window->btRetlw->isVisible());
    EXPECT_EQ(image().FlashCell(0x3FF), "3480");
    chooseChip(6);
    EXPECT_EQ(window->meCalibr->hexText(), "80");
}

} // namespace
