// The chip operations through the window, on port "sim".

#include "common/hextext.h"
#include "programmer/adapter/programminglink.h"
#include "programmer/image/hexreader.h"
#include "windowfixture.h"

#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// One Intel HEX data record with its checksum.
QString Record(int byteAddress, const QList<int>& bytes)
{
    QList<int> all{int(bytes.size()), (byteAddress >> 8) & 0xFF, byteAddress & 0xFF, 0};
    all += bytes;
    QString line = QStringLiteral(":");
    int sum = 0;
    for (int b : all) {
        line += ByteToHex(std::uint8_t(b));
        sum += b;
    }
    return line + ByteToHex(std::uint8_t(-sum));
}

QList<int> WordsLowFirst(const QList<int>& words)
{
    QList<int> bytes;
    for (int w : words)
        bytes << (w & 0xFF) << (w >> 8);
    return bytes;
}

class ChipOpsWindowTest : public ProgrammerWindowTest
{
protected:
    void SetUp() override
    {
        ProgrammerWindowTest::SetUp();
        window->cbNcomm->setEditText(QStringLiteral("sim"));
    }

    VirtualAdapter& adapter() { return *window->programmingLink().virtualAdapter(); }
    VirtualChip& chip(int position) { return adapter().chip(QString::fromLatin1(ProgrammerWindow::ChipAtBoxPosition(position)->name)); }

    // Runs `action` once when the address field first shows `address`.
    void whenAddressShows(const QString& address, std::function<void()> action)
    {
        auto done = std::make_shared<bool>(false);
        QObject::connect(window->edAdrTmp, &QLineEdit::textChanged, window.get(),
                         [address, action, done](const QString& text) {
                             if (!*done && text == address) {
                                 *done = true;
                                 action();
                             }
                         });
    }

    // Answers the erase question, once it stands, as the user does.
    void answerQuestionWith(std::function<void()> answer)
    {
        auto* poll = new QTimer(window.get());
        QObject::connect(poll, &QTimer::timeout, window.get(), [this, poll, answer] {
            if (!window->eraseQuestionStanding())
                return;
            poll->stop();
            poll->deleteLater();
            questionStatus = window->edText1->text();
            questionWidth = window->edText1->width();
            questionButtonsShown = window->btEraseYes->isVisible() && window->btEraseNo->isVisible();
            answer();
        });
        poll->start(1);
    }

    void writeFile(const QString& path, const QStringList& records)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((records.join("\r\n") + "\r\n:00000001FF\r\n").toLatin1());
    }

    QTemporaryDir dir;
    QString questionStatus;
    int questionWidth = 0;
    bool questionButtonsShown = false;
};

TEST_F(ChipOpsWindowTest, ReadShowsTheChipsDataInBlueAndHidesTheDisplaysAfterwards)
{
    chip(5).setProgramWord(0x3FF, 0x3455);
    chip(5).setConfigAreaWord(0, 0x000A);
    bool displaysShown = false;
    whenAddressShows("0100", [&] { displaysShown = window->ProgressBar->isVisible() && window->edAdrTmp->isVisible(); });
    pressAndRelease(Qt::Key_F6);

    EXPECT_TRUE(displaysShown);
    EXPECT_FALSE(window->ProgressBar->isVisible());
    EXPECT_FALSE(window->edAdrTmp->isVisible());
    EXPECT_EQ(window->edText1->text(), ru("PIC считан"));
    EXPECT_EQ(window->edNameHex->text(), "h000.hex");
    EXPECT_EQ(window->originColourOf(window->edNameHex), OriginColour::Blue);
    EXPECT_EQ(window->originColourOf(window->meID), OriginColour::Blue);
    EXPECT_EQ(window->originColourOf(window->meCalibr), OriginColour::Blue);
    EXPECT_EQ(window->meCalibr->text(), "55");
    EXPECT_EQ(window->meID->text(), "AFFF");
    EXPECT_EQ(image().Origin(ImagePart::Flash), OriginColour::Blue);
    EXPECT_FALSE(window->programmingLink().ChipBusy());
}

TEST_F(ChipOpsWindowTest, IdentificationAppliesTheChipAndNamesIt)
{
    chip(5).setDeviceIdOverride(0x09A3);
    pressAndRelease(Qt::Key_F9);
    EXPECT_EQ(window->chipPosition(), 0);
    EXPECT_EQ(window->cbTipPic->currentText(), "pic16f877");
    EXPECT_EQ(window->edText1->text(), ru("Тип PIC считан"));
    EXPECT_EQ(window->lbSizeFL->text(), "FL=8192");
    EXPECT_EQ(image().ConfigCell(6), "09A3");
}

TEST_F(ChipOpsWindowTest, EraseQuestionNarrowsTheStatusLineAndYesErases)
{
    VirtualChip& socket = chip(5);
    socket.setProgramWord(0, 0x2805);
    socket.setConfigAreaWord(7, 0x31A4);
    answerQuestionWith([this] { QTest::mouseClick(window->btEraseYes, Qt::LeftButton); });
    pressAndRelease(Qt::Key_F8);

    EXPECT_EQ(questionStatus, ru("Стирание PIC"));
    EXPECT_EQ(questionWidth, 129);
    EXPECT_TRUE(questionButtonsShown);
    EXPECT_EQ(window->edText1->width(), 177);
    EXPECT_FALSE(window->btEraseYes->isVisible());
    EXPECT_EQ(window->edText1->text(), ru("PIC чистый"));
    EXPECT_EQ(socket.programWord(0), 0x3FFF);
    EXPECT_EQ(socket.programWord(0x3FF), 0x3480);
    EXPECT_EQ(socket.configurationWord(), 0x31FF);
    EXPECT_EQ(window->meCalibr->text(), "80");
    EXPECT_EQ(window->lbCfg[7]->text(), "BG");
    EXPECT_EQ(window->cbCfg[7]->currentText(), "11");
    EXPECT_EQ(image().ConfigCell(7), "31FF");
}

struct AnswerKeyCase {
    const char* name;
    bool focusOnNo;
    Qt::Key key;
    bool erased;
};

class EraseQuestionKeys : public ChipOpsWindowTest, public ::testing::WithParamInterface<AnswerKeyCase>
{
};

INSTANTIATE_TEST_SUITE_P(Keys, EraseQuestionKeys,
                         ::testing::Values(AnswerKeyCase{"EnterOnYes", false, Qt::Key_Return, true},
                                           AnswerKeyCase{"EnterOnNo", true, Qt::Key_Return, false},
                                           AnswerKeyCase{"Esc", false, Qt::Key_Escape, false}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_P(EraseQuestionKeys, AnswerTheQuestionFromTheFocusedButton)
{
    VirtualChip& socket = chip(3);
    chooseChip(3);
    socket.setProgramWord(0, 0x2805);
    image().SetFlashCell(0, QStringLiteral("1234"));
    answerQuestionWith([this] {
        if (GetParam().focusOnNo)
            window->btEraseNo->setFocus();
        pressAndRelease(GetParam().key);
    });
    pressAndRelease(Qt::Key_F8);

    EXPECT_EQ(socket.programWord(0), GetParam().erased ? 0x3FFF : 0x2805);
    EXPECT_EQ(window->edText1->text(), GetParam().erased ? ru("PIC чистый") : QString());
    EXPECT_EQ(image().FlashCell(0), "1234");
    EXPECT_EQ(window->edText1->width(), 177);
    EXPECT_FALSE(adapter().isOpen());
    EXPECT_FALSE(window->programmingLink().ChipBusy());
}

TEST_F(ChipOpsWindowTest, QuestionTakesTheFocusAndGivesItBack)
{
    window->cbNcomm->lineEdit()->setFocus();
    QWidget* focusDuringQuestion = nullptr;
    answerQuestionWith([&] {
        focusDuringQuestion = QApplication::focusWidget();
        pressAndRelease(Qt::Key_Escape);
    });
    pressAndRelease(Qt::Key_F8);
    EXPECT_EQ(focusDuringQuestion, window->btEraseYes);
    EXPECT_EQ(QApplication::focusWidget(), window->cbNcomm);
    EXPECT_EQ(window->edText1->text(), QString());
}

// Esc stops a running read before its next word. It acts at once, so it
// does not wait behind a key that came just before it: the read stops first,
// and F3's open dialog comes up after it.
struct EscCase {
    const char* name;
    bool withF3;
};

class EscDuringARead : public ChipOpsWindowTest, public ::testing::WithParamInterface<EscCase>
{
};

INSTANTIATE_TEST_SUITE_P(Keys, EscDuringARead,
                         ::testing::Values(EscCase{"Esc", false}, EscCase{"F3AndEscTogether", true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_P(EscDuringARead, StopsItBeforeItsNextWord)
{
    for (int i = 0; i < 0x400; ++i)
        chip(5).setProgramWord(i, i);
    auto wordRead = [this](int i) { return image().FlashCell(i) == WordToHex(std::uint32_t(i), 4); };
    window->chooseFileToOpen = windowsOwnOpenDialog;
    bool dialogCancelled = false;
    int lastWordBeforeEsc = -1;
    auto* poll = new QTimer(window.get());
    QObject::connect(poll, &QTimer::timeout, window.get(), [&, poll] {
        if (auto* dialog = QApplication::activeModalWidget()) {
            dialogCancelled = true;
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
            return;
        }
        if (lastWordBeforeEsc >= 0 || !wordRead(0x100))
            return;
        for (lastWordBeforeEsc = 0x100; wordRead(lastWordBeforeEsc + 1);)
            ++lastWordBeforeEsc;
        // To the focused field, with no event processing between the keys.
        if (GetParam().withF3)
            QTest::keyClick(window->edText1, Qt::Key_F3);
        QTest::keyClick(window->edText1, Qt::Key_Escape);
    });
    poll->start(1);
    window->edText1->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), window->edText1);
    QTest::keyClick(window->windowHandle(), Qt::Key_F6);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return !window->programmingLink().ChipBusy() && dialogCancelled == GetParam().withF3
            && QApplication::activeModalWidget() == nullptr;
    }, 20000));
    poll->stop();
    EXPECT_EQ(window->edText1->text(), ru("Чтение Flash прервано"));
    ASSERT_GE(lastWordBeforeEsc, 0x100);
    EXPECT_TRUE(wordRead(lastWordBeforeEsc));
    EXPECT_EQ(image().FlashCell(lastWordBeforeEsc + 1), "3FFF");
}

// A key whose handler has yet to run when the window closes, or when one of
// the program's dialogs comes up over it, starts nothing: a closed or a
// blocked window takes no keys.
struct DroppedKeyCase {
    const char* name;
    Qt::Key firstKey; // then F6, or Alt+X after F6
    bool f6First;
};

class PendingKey : public ChipOpsWindowTest, public ::testing::WithParamInterface<DroppedKeyCase>
{
};

INSTANTIATE_TEST_SUITE_P(Keys, PendingKey,
                         ::testing::Values(DroppedKeyCase{"F6ThenAltX", Qt::Key_F6, true},
                                           DroppedKeyCase{"F3DialogThenF6", Qt::Key_F3, false}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_P(PendingKey, StartsNothingOnceItsWindowIsClosedOrBlocked)
{
    const DroppedKeyCase& c = GetParam();
    window->chooseFileToOpen = windowsOwnOpenDialog;
    bool dialogCancelled = false;
    auto* poll = new QTimer(window.get());
    QObject::connect(poll, &QTimer::timeout, window.get(), [&] {
        if (auto* dialog = QApplication::activeModalWidget()) {
            dialogCancelled = true;
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
        }
    });
    poll->start(1);
    adapter().startLineTrace();
    window->edText1->setFocus();
    // To the focused field, with no event processing between the keys.
    QTest::keyClick(window->edText1, c.firstKey);
    if (c.f6First)
        QTest::keyClick(window->edText1, Qt::Key_X, Qt::AltModifier);
    else
        QTest::keyClick(window->edText1, Qt::Key_F6);
    EXPECT_TRUE(QTest::qWaitFor([&] { return (c.f6First || dialogCancelled) && !QApplication::activeModalWidget(); }));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->isVisible(), !c.f6First);
    EXPECT_TRUE(adapter().lineTraceWords().isEmpty()) << adapter().lineTraceWords().join(' ').toStdString();
    EXPECT_FALSE(window->programmingLink().ChipBusy());
}

TEST_F(ChipOpsWindowTest, EscPressedIdleJustBeforeF6LeavesTheReadToItsEnd)
{
    window->edText1->setFocus();
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    QTest::keyClick(window->windowHandle(), Qt::Key_F6);
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->edText1->text() == ru("PIC считан"); }, 20000))
        << window->edText1->text().toStdString();
}

// A cell editor that is open when an operation starts closes while the
// operation runs (the user clicks another field; the erase question takes the
// focus), and Qt deletes it; the program must not come back to it afterwards.
TEST_F(ChipOpsWindowTest, CellEditorClosedDuringTheReadItsKeyStartedIsLeftBehind)
{
    clickCell(window->tcEditMemory->sgFLASH(), 1, 0);
    QTest::keyClick(window->windowHandle(), Qt::Key_1); // opens the cell's editor
    ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    whenAddressShows("0100", [this] { QTest::mouseClick(window->edTprg, Qt::LeftButton); });
    QTest::keyClick(window->windowHandle(), Qt::Key_F6); // released in the editor
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->edText1->text() == ru("PIC считан"); }, 20000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), window->edTprg);
    EXPECT_EQ(image().FlashCell(0), "3FFF") << "the read's word";
}

TEST_F(ChipOpsWindowTest, EraseQuestionOverAnOpenCellEditorIsAnswered)
{
    clickCell(window->tcEditMemory->sgFLASH(), 1, 0);
    QTest::keyClick(window->windowHandle(), Qt::Key_1);
    ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    answerQuestionWith([this] { QTest::mouseClick(window->btEraseNo, Qt::LeftButton); });
    QTest::mouseClick(window->sbClearPic, Qt::LeftButton); // the editor keeps the focus until the question
    EXPECT_TRUE(questionButtonsShown);
    EXPECT_FALSE(window->eraseQuestionStanding());
    EXPECT_EQ(window->edText1->text(), QString());
    EXPECT_EQ(image().FlashCell(0), "1");
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ChipOpsWindowTest, SecondOperationDuringAWaitDoesNothing)
{
    VirtualChip& socket = chip(5);
    socket.startTrace();
    image().SetFlashCell(0, QStringLiteral("2805"));
    window->meEndFL->setText(QStringLiteral("0010"));
    // Keys pressed while the read waits in the connection's first delay,
    // with the target powered.
    bool keysPressed = false;
    auto* poll = new QTimer(window.get());
    QObject::connect(poll, &QTimer::timeout, window.get(), [this, poll, &keysPressed] {
        if (!adapter().rts())
            return;
        poll->stop();
        poll->deleteLater();
        keysPressed = true;
        pressAndRelease(Qt::Key_F5);
        pressAndRelease(Qt::Key_F8);
        pressAndRelease(Qt::Key_F9);
    });
    poll->start(1);
    pressAndRelease(Qt::Key_F6);
    EXPECT_TRUE(keysPressed);

    EXPECT_EQ(window->edText1->text(), ru("PIC считан"));
    EXPECT_FALSE(socket.traceText().contains("02")) << "nothing programmed";
    EXPECT_FALSE(socket.traceText().contains("09")) << "nothing erased";
    EXPECT_EQ(socket.traceText().split(' ').count("04"), 1024 + 8);
    EXPECT_EQ(image().FlashCell(0), "3FFF") << "the read's word";
}

// Closing the window while an operation waits with the programming voltage
// on ends the operation at once: lines dropped, port closed, no result.
TEST_F(ChipOpsWindowTest, ClosingTheWindowDuringAWaitEndsTheOperationWithinASecond)
{
    struct Case {
        const char* name;
        std::function<void()> start;
    };
    const std::vector<Case> cases{
        {"read", [this] { pressAndRelease(Qt::Key_F6); }},
        {"identification", [this] { pressAndRelease(Qt::Key_F9); }},
        {"erase and program", [this] { QTest::mouseClick(window->sdEraseWritePic, Qt::LeftButton); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->show();
        window->edText1->clear();
        window->edTprg->setText(QStringLiteral("1000"));
        adapter().startLineTrace();
        // The user closes the window as soon as the target is powered.
        LineEvent::Clock::time_point closedAt{};
        auto* poll = new QTimer(window.get());
        QObject::connect(poll, &QTimer::timeout, window.get(), [&, poll] {
            if (!adapter().rts())
                return;
            poll->stop();
            poll->deleteLater();
            closedAt = LineEvent::Clock::now();
            window->close();
        });
        poll->start(1);
        c.start();

        const QStringList words = adapter().lineTraceWords();
        const qsizetype powered = words.indexOf(QStringLiteral("rts1"));
        ASSERT_GE(powered, 0);
        EXPECT_EQ(words.mid(powered + 1), QStringList({"rts0", "dtr0", "brk0", "close"}))
            << "nothing after the lines are dropped";
        EXPECT_LT(adapter().lineTrace().back().at - closedAt, std::chrono::seconds(1));
        EXPECT_FALSE(adapter().isOpen());
        EXPECT_FALSE(window->programmingLink().ChipBusy());
        EXPECT_EQ(window->edText1->text(), QString()) << "no result, and no lost link either";
        EXPECT_FALSE(window->ProgressBar->isVisible());
    }
}

TEST_F(ChipOpsWindowTest, FileLoadedDuringAReadGoesIntoTheImageWhileTheReadGoesOn)
{
    chip(5).setProgramWord(0x3FE, 0x0123);
    fileToOpen = dir.filePath("late.hex");
    writeFile(fileToOpen, {Record(2 * 0x100, WordsLowFirst({0x1111})), Record(2 * 0x200, WordsLowFirst({0x2222}))});
    whenAddressShows("0180", [this] { pressAndRelease(Qt::Key_F3); });
    pressAndRelease(Qt::Key_F6);

    EXPECT_EQ(image().FlashCell(0x100), "1111") << "the read had passed it when the file came";
    EXPECT_EQ(image().FlashCell(0x200), "3FFF") << "the read went on over the file's word";
    EXPECT_EQ(image().FlashCell(0x3FE), "0123");
    EXPECT_EQ(window->edNameHex->text(), "late.hex");
    EXPECT_EQ(window->edText1->text(), ru("PIC считан"));
}

TEST_F(ChipOpsWindowTest, Pic16f84ChosenFromTheListKeepsItsEraseProgramCycle)
{
    VirtualChip& socket = chip(9);
    chooseChip(9); // the box shows "pic16f84a"
    QTest::mouseClick(window->cbTipPic->lineEdit(), Qt::LeftButton);
    pressAndRelease(Qt::Key_Return);
    pressAndRelease(Qt::Key_Tab);
    EXPECT_EQ(window->chipPosition(), 9);
    EXPECT_FALSE(window->sbModeP->isEnabled());
    EXPECT_TRUE(window->sbModeP->isChecked());
    EXPECT_EQ(window->sbModeP->text(), "ErsPgm");

    image().SetFlashCell(0, QStringLiteral("2805"));
    window->meEndFL->setText(QStringLiteral("0001"));
    socket.startTrace();
    pressAndRelease(Qt::Key_F5);
    EXPECT_EQ(window->edText1->text(), ru("Программа - в PIC`e"));
    EXPECT_EQ(socket.programWord(0), 0x2805);
    const QStringList trace = socket.traceText().split(u' ');
    EXPECT_TRUE(trace.contains("08"));
    EXPECT_FALSE(trace.contains("18") || trace.contains("18?")) << "no programming-only cycle";
}

TEST_F(ChipOpsWindowTest, TypedChipNameKeepsTheChipLastChosen)
{
    chooseChip(3);  // pic16f628a
    QTest::keyClicks(window->cbTipPic->lineEdit(), "x");
    ASSERT_EQ(window->chipPosition(), -1);
    image().SetFlashCell(0, QStringLiteral("2805"));
    window->meEndFL->setText(QStringLiteral("0001"));
    window->sbWritePicClick();
    EXPECT_EQ(chip(3).programWord(0), 0x2805);
    EXPECT_EQ(window->edText1->text(), ru("Программа - в PIC`e"));
}

// A user's round trip: a HEX file into the chip and back into a file.
struct RoundTripCase {
    const char* name;
    int position;
    int configWord;           // as the file has it
    int implementedBits;      // what the chip keeps of it
};

class RoundTrip : public ChipOpsWindowTest, public ::testing::WithParamInterface<RoundTripCase>
{
};

INSTANTIATE_TEST_SUITE_P(Chips, RoundTrip,
                         ::testing::Values(RoundTripCase{"pic16f628a", 3, 0x3F18, 0x3FFF},
                                           RoundTripCase{"pic12f675", 5, 0x3FC4, 0x31FF}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_P(RoundTrip, FileToChipAndBackKeepsTheContent)
{
    chooseChip(GetParam().position);
    const QString original = dir.filePath("prog.hex");
    writeFile(original, {Record(0, WordsLowFirst({0x2805, 0x0183, 0x1683, 0x3007, 0x0085, 0x1283, 0x2806, 0x0008})),
                         Record(0x4000, WordsLowFirst({1, 2, 3, 4, 0x3FFF, 0x3FFF, 0x3FFF, GetParam().configWord})),
                         Record(0x4200, WordsLowFirst({0x55, 0xAA, 0x01}))});
    fileToOpen = original;
    pressAndRelease(Qt::Key_F3);
    ASSERT_EQ(window->edText1->text(), ru("Файл в программаторе"));
    const QStringList ranges{window->meBegFL->text(), window->meEndFL->text(), window->meBegEE->text(),
                             window->meEndEE->text()};
    pressAndRelease(Qt::Key_F5);
    ASSERT_EQ(window->edText1->text(), ru("Программа - в PIC`e"));

    pressAndRelease(Qt::Key_F4);
    pressAndRelease(Qt::Key_F6);
    ASSERT_EQ(window->edText1->text(), ru("PIC считан"));
    window->meBegFL->setText(ranges[0]);
    window->meEndFL->setText(ranges[1]);
    window->meBegEE->setText(ranges[2]);
    window->meEndEE->setText(ranges[3]);
    fileToSave = dir.filePath("back.hex");
    pressAndRelease(Qt::Key_F2);
    ASSERT_EQ(window->edText1->text(), ru("Программа - в файле"));

    MemoryImage fromFile;
    MemoryImage fromChip;
    ASSERT_TRUE(ReadHexFile(fromFile, original).opened);
    ASSERT_TRUE(ReadHexFile(fromChip, fileToSave).opened);
    for (int w = 0; w < 8; ++w)
        EXPECT_EQ(fromChip.FlashCell(w), fromFile.FlashCell(w)) << w;
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(fromChip.EepromCell(b), fromFile.EepromCell(b)) << b;
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(fromChip.ConfigCell(n), fromFile.ConfigCell(n)) << n;
    const int kept = GetParam().configWord & GetParam().implementedBits;
    EXPECT_EQ(HexToWord(fromChip.ConfigCell(7)) & GetParam().implementedBits, kept);
}

// Files that hold one Flash word or one EEPROM byte program exactly that
// unit; a file without EEPROM records leaves the chip's EEPROM alone.
struct OneUnitFile {
    const char* name;
    int byteAddress;      // of the file's one record
    QList<int> bytes;
    bool eeprom;
    int unit;             // the word or byte that changes
    int value;
};

void PrintTo(const OneUnitFile& file, std::ostream* out) { *out << file.name; }

class OneUnitFiles : public ChipOpsWindowTest, public ::testing::WithParamInterface<OneUnitFile>
{
};

INSTANTIATE_TEST_SUITE_P(
    Files, OneUnitFiles,
    ::testing::Values(OneUnitFile{"FlashWord0", 0, {0x05, 0x28}, false, 0, 0x2805},
                      OneUnitFile{"FlashMiddleWord", 2 * 0x123, {0x05, 0x28}, false, 0x123, 0x2805},
                      OneUnitFile{"FlashLastWord", 2 * 0x7FF, {0x05, 0x28}, false, 0x7FF, 0x2805},
                      OneUnitFile{"EepromByte", 0x4200 + 2 * 0x40, {0x55, 0x00}, true, 0x40, 0x55}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_P(OneUnitFiles, ProgramThatUnitAndNothingElse)
{
    const OneUnitFile& c = GetParam();
    constexpr int kPic16f628a = 3;
    chooseChip(kPic16f628a);
    VirtualChip& target = chip(kPic16f628a);
    target.setProgramWord(0x001, 0x0123);  // the user's program and data, outside the file
    target.setEepromByte(0x00, 0x12);
    std::vector<int> flashBefore;
    std::vector<int> eepromBefore;
    for (int w = 0; w < 2048; ++w)
        flashBefore.push_back(target.programWord(w));
    for (int b = 0; b < 128; ++b)
        eepromBefore.push_back(target.eepromByte(b));

    fileToOpen = dir.filePath("one.hex");
    writeFile(fileToOpen, {Record(c.byteAddress, c.bytes)});
    pressAndRelease(Qt::Key_F3);
    ASSERT_EQ(window->edText1->text(), ru("Файл в программаторе"));
    pressAndRelease(Qt::Key_F5);
    EXPECT_EQ(window->edText1->text(), ru("Программа - в PIC`e"));

    (c.eeprom ? eepromBefore : flashBefore)[std::size_t(c.unit)] = c.value;
    for (int w = 0; w < 2048; ++w)
        ASSERT_EQ(target.programWord(w), flashBefore[std::size_t(w)]) << "Flash word " << w;
    for (int b = 0; b < 128; ++b)
        ASSERT_EQ(target.eepromByte(b), eepromBefore[std::size_t(b)]) << "EEPROM byte " << b;
}

// Erasing the editor leaves nothing to program or save: its ranges are
// empty (start after end) and stay so when another chip is chosen, so a
// program run right after it leaves the chip's program and data alone.
TEST_F(ChipOpsWindowTest, AfterErasingTheEditorProgrammingLeavesTheChipsWordsAlone)
{
    constexpr int kPic16f628a = 3;
    chooseChip(kPic16f628a);
    fileToOpen = dir.filePath("blink.hex");
    writeFile(fileToOpen, {Record(0, WordsLowFirst({0x2805, 0x0085})), Record(0x4200, {0x55, 0x00}),
                           Record(0x400E, {0x18, 0x3F})});
    pressAndRelease(Qt::Key_F3);
    pressAndRelease(Qt::Key_F5);
    ASSERT_EQ(window->edText1->text(), ru("Программа - в PIC`e"));
    VirtualChip& socket = chip(kPic16f628a);
    ASSERT_EQ(socket.programWord(0), 0x2805);

    pressAndRelease(Qt::Key_F4);
    for (const auto& [name, text] : {std::pair{"meBegFL", "0FFF"}, std::pair{"meEndFL", "0000"},
                                     std::pair{"meBegEE", "FF"}, std::pair{"meEndEE", "00"}})
        EXPECT_EQ(find<MaskedHexEdit>(name)->hexText(), text) << name;
    chooseChip(0);  // a chip of 8192 words and 256 EEPROM bytes
    chooseChip(kPic16f628a);
    EXPECT_EQ(window->meBegFL->hexText(), "0FFF") << "still empty";
    EXPECT_EQ(window->meEndEE->hexText(), "00");
    pressAndRelease(Qt::Key_F5);

    EXPECT_EQ(window->edText1->text(), ru("Программа - в PIC`e"));
    EXPECT_EQ(socket.programWord(0), 0x2805) << "the reset vector stays";
    EXPECT_EQ(socket.programWord(1), 0x0085);
    EXPECT_EQ(socket.eepromByte(0), 0x55);
    fileToSave = dir.filePath("saved.hex");
    pressAndRelease(Qt::Key_F2);
    QFile saved(fileToSave);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = saved.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3) << "the configuration record, the end record, the last line's ending";
    EXPECT_TRUE(lines[0].startsWith(":10400000"));
}

// Erase-and-program keeps the chip's calibration as its erase's own step; a
// stop after the erase says what the chip holds and the values kept.
TEST_F(ChipOpsWindowTest, EraseAndProgramStoppedAfterTheEraseNamesTheCalibrationOnTheChip)
{
    const int pic12f675 = window->cbTipPic->findText("pic12f675");
    chooseChip(pic12f675);
    VirtualChip& socket = chip(pic12f675);
    socket.setFactoryCalibration(0x3455, 1);
    socket.restoreFactoryState();
    for (int w = 0; w < 0x100; ++w)
        image().SetFlashCell(w, WordToHex(std::uint32_t(0x2800 + w), 4));
    ASSERT_EQ(window->meEndFL->hexText(), "03FE") << "OscCal clear";
    // Esc at word 0040 of the programming (the walk to the calibration
    // word before the erase shows the same addresses).
    QObject::connect(window->edAdrTmp, &QLineEdit::textChanged, window.get(), [this](const QString& text) {
        if (text == QStringLiteral("0040") && window->edText1->text() == ru("Запись Flash"))
            pressAndRelease(Qt::Key_Escape);
    });
    QTest::mouseClick(find<QToolButton>("sdEraseWritePic"), Qt::LeftButton);

    EXPECT_EQ(window->edText1->text(), ru("Запись Flash прервана; OscCal 3455, BG 01 в PIC`e"));
    EXPECT_EQ(window->edText1->toolTip(), window->edText1->text());
    EXPECT_EQ(socket.programWord(0x3FF), 0x3455);
    EXPECT_EQ(socket.configurationWord() & 0x3000, 0x1000);
    EXPECT_EQ(socket.programWord(0x20), 0x2820);
}

// The same address typed into both range fields is that one word.
TEST_F(ChipOpsWindowTest, TypedRangeOfOneWordProgramsThatWord)
{
    constexpr int kPic16f628a = 3;
    chooseChip(kPic16f628a);
    fileToOpen = dir.filePath("eight.hex");
    writeFile(fileToOpen, {Record(0, WordsLowFirst({0x2800, 0x2801, 0x2802, 0x2803, 0x2804, 0x2805, 0x2806, 0x2807}))});
    pressAndRelease(Qt::Key_F3);
    for (MaskedHexEdit* field : {window->meBegFL, window->meEndFL}) {
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_Home);
        QTest::keyClicks(field, "0005");
        ASSERT_EQ(field->hexText(), "0005");
    }
    pressAndRelease(Qt::Key_F5);
    EXPECT_EQ(window->edText1->text(), ru("Программа - в PIC`e"));
    for (int w = 0; w < 8; ++w)
        EXPECT_EQ(chip(kPic16f628a).programWord(w), w == 5 ? 0x2805 : 0x3FFF) << w;
}

// A hot key or a toolbar button takes no focus, so a field with an
// unfilled place is never left: the command that needs it stops with the
// field's message and does nothing.
struct IncompleteFieldCase {
    const char* name;
    const char* field;
    Qt::Key key;                 // the hot key pressed, or
    const char* button;          // the toolbar button clicked
    const char* tick = nullptr;  // a box ticked first, to show the field
};

void PrintTo(const IncompleteFieldCase& c, std::ostream* out) { *out << c.name; }

class CommandWithIncompleteField : public ChipOpsWindowTest, public ::testing::WithParamInterface<IncompleteFieldCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandWithIncompleteField,
    ::testing::Values(IncompleteFieldCase{"SaveWithTheFlashEnd", "meEndFL", Qt::Key_F2, nullptr},
                      IncompleteFieldCase{"SaveWithTheEepromStart", "meBegEE", Qt::Key_F2, nullptr},
                      IncompleteFieldCase{"ProgramWithTheFlashStart", "meBegFL", Qt::Key_F5, nullptr},
                      IncompleteFieldCase{"ReadWithTheEepromLimit", "meEndRdEE", Qt::Key_F6, nullptr},
                      IncompleteFieldCase{"EraseAndProgramWithTheEepromEnd", "meEndEE", Qt::Key_unknown,
                                          "sdEraseWritePic"},
                      // The calibration byte goes into the image as it is typed.
                      IncompleteFieldCase{"ProgramWithTheCalibrationByte", "meCalibr", Qt::Key_F5, nullptr,
                                          "cbPgmCalibr"},
                      IncompleteFieldCase{"SaveWithTheCalibrationByte", "meCalibr", Qt::Key_F2, nullptr,
                                          "cbPgmCalibr"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_P(CommandWithIncompleteField, StopsWithTheFieldsMessage)
{
    const IncompleteFieldCase& c = GetParam();
    VirtualChip& socket = chip(5);
    socket.startTrace();
    fileToSave = dir.filePath("saved.hex");
    if (c.tick != nullptr)
        QTest::mouseClick(find<QCheckBox>(c.tick), Qt::LeftButton);
    auto* field = find<MaskedHexEdit>(c.field);
    ASSERT_TRUE(field->isVisible());
    // Backspace in the middle of the field: that place is left unfilled.
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClick(field, Qt::Key_Right);
    QTest::keyClick(field, Qt::Key_Backspace);
    ASSERT_TRUE(field->hexText().startsWith(QLatin1Char('_'))) << field->hexText().toStdString();
    window->edText1->setText(QStringLiteral("before"));

    if (c.button != nullptr)
        QTest::mouseClick(find<QToolButton>(c.button), Qt::LeftButton);
    else
        pressAndRelease(c.key);

    EXPECT_EQ(invalidInputReports, 1);
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(socket.traceText(), "") << "the chip is not touched";
    EXPECT_FALSE(QFile::exists(fileToSave)) << "no file is saved";
    EXPECT_EQ(window->edText1->text(), "before");
}

// The README's walk through orsenk on port sim, step by step, as it is
// written there: if the guide and the program part, this fails.
TEST_F(ChipOpsWindowTest, TheReadmeWalkThroughWorksAsWritten)
{
    // 1. Choose sim in the port box, and pic12f675 in the chip-type box.
    chooseFromList(window->cbNcomm, 19);
    ASSERT_EQ(window->cbNcomm->currentText(), "sim");
    const int pic12f675 = window->cbTipPic->findText("pic12f675");
    chooseChip(pic12f675);
    ASSERT_EQ(window->chipPosition(), pic12f675);
    VirtualChip& socket = chip(pic12f675);

    // 2. F3 loads a HEX file; the range fields show what it holds, and a
    // file without EEPROM data leaves the EEPROM range empty.
    fileToOpen = dir.filePath("blink.hex");
    writeFile(fileToOpen, {Record(0, WordsLowFirst({0x3001, 0x0085, 0x2802})), Record(0x400E, {0x84, 0x31})});
    pressAndRelease(Qt::Key_F3);
    EXPECT_EQ(window->edText1->text(), ru("Файл в программаторе"));
    EXPECT_EQ(find<QLineEdit>("meBegFL")->text(), "0000");
    EXPECT_EQ(find<QLineEdit>("meEndFL")->text(), "0002");
    EXPECT_EQ(find<QLineEdit>("meBegEE")->text(), "FF");
    EXPECT_EQ(find<QLineEdit>("meEndEE")->text(), "00");

    // 3. F5 programs the chip and verifies every word.
    pressAndRelease(Qt::Key_F5);
    EXPECT_EQ(window->edText1->text(), ru("Программа - в PIC`e"));
    EXPECT_EQ(socket.programWord(1), 0x0085);

    // 4. F4 erases the editor; F6 reads the chip back in blue; F2 saves it.
    pressAndRelease(Qt::Key_F4);
    EXPECT_EQ(window->edText1->text(), ru("Редактор стерт"));
    EXPECT_EQ(image().FlashCell(1), "3FFF");
    pressAndRelease(Qt::Key_F6);
    EXPECT_EQ(window->edText1->text(), ru("PIC считан"));
    EXPECT_EQ(image().FlashCell(1), "0085");
    EXPECT_EQ(image().Origin(ImagePart::Flash), OriginColour::Blue);
    // The erase left the ranges empty (start after end): the Flash range
    // is typed first.
    EXPECT_EQ(window->meBegFL->hexText(), "0FFF");
    EXPECT_EQ(window->meEndFL->hexText(), "0000");
    for (const auto& [field, text] : {std::pair{window->meBegFL, "0000"}, std::pair{window->meEndFL, "03FE"}}) {
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_Home);
        QTest::keyClicks(field, text);
        ASSERT_EQ(field->hexText(), text);
    }
    fileToSave = dir.filePath("back.hex");
    pressAndRelease(Qt::Key_F2);
    EXPECT_EQ(window->edText1->text(), ru("Программа - в файле"));
    QFile saved(fileToSave);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray firstLine = saved.readLine();
    EXPECT_TRUE(firstLine.startsWith(":10000000013085000228")) << firstLine.toStdString(); // the three words

    // 5. F9 identifies the chip; F8 asks, Enter answers with the outlined
    // "Да", and the calibration word is kept.
    pressAndRelease(Qt::Key_F9);
    EXPECT_EQ(window->edText1->text(), ru("Тип PIC считан"));
    answerQuestionWith([this] { pressAndRelease(Qt::Key_Return); });
    pressAndRelease(Qt::Key_F8);
    EXPECT_EQ(questionStatus, ru("Стирание PIC"));
    EXPECT_TRUE(questionButtonsShown);
    EXPECT_EQ(window->btEraseYes->text(), ru("Да"));
    EXPECT_EQ(window->btEraseNo->text(), ru("Нет"));
    EXPECT_EQ(window->edText1->text(), ru("PIC чистый"));
    EXPECT_EQ(socket.programWord(1), 0x3FFF);
    EXPECT_EQ(socket.programWord(0x3FF), 0x3480);
    // Erase-and-program, the sixth toolbar button, asks nothing.
    bool asked = false;
    answerQuestionWith([&] { asked = true; });
    QTest::mouseClick(find<QToolButton>("sdEraseWritePic"), Qt::LeftButton);
    EXPECT_FALSE(asked);
    EXPECT_EQ(window->edText1->text(), ru("Программа - в PIC`e"));
    EXPECT_EQ(socket.programWord(1), 0x0085);
    EXPECT_EQ(socket.programWord(0x3FF), 0x3480) << "its erase keeps the calibration word too";
}
} // namespace
