#pragma once

// The programmer's one window. It owns the memory image, the current chip
// description and every control; the handlers carry the controls' names.
// The window is fixed at 394 x 448, placed at (1, 2), with only the system
// menu and the close box in its title bar.

#include "programmer/catalogue/chiptable.h"
#include "programmer/chipops/chiprequest.h"
#include "programmer/image/hexwriter.h"
#include "programmer/chipops/operationhost.h"
#include "programmer/catalogue/chipdescription.h"
#include "programmer/image/memoryimage.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <initializer_list>
#include <optional>
#include <memory>

class HotKeyQueue;
class MaskedHexEdit;
class ProgrammingLink;
class WindowOperationHost;
class MemoryEditor;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

class ProgrammerWindow : public QWidget {
    Q_OBJECT
public:
    explicit ProgrammerWindow(QWidget* parent = nullptr);
    ~ProgrammerWindow() override;

    MemoryImage& image() { return m_image; }
    const ChipDescription& chip() const { return m_chip; }

    // Seams for the file dialogs and error boxes, so tests can answer them.
    // A dialog answer of an empty string means the user cancelled.
    std::function<QString(const QString& filter)> chooseFileToOpen;
    std::function<QString(const QString& presetName, const QString& filter)> chooseFileToSave;
    std::function<void(const QString& text)> showError;

    // Handlers, named after their controls.
    void sbReadFileClick();
    void sbWriteFileClick();
    void sbEraseEditClick();
    void sbWritePicClick();
    void sbReadPicClick();
    void sdEraseWritePicClick();
    void sbClearPicClick();
    void sbReadTipPClick();
    void cbTipPicChange();
    // Selects a list position of the chip-type box and applies it.
    void setChipPosition(int position);
    // Selects a chip's item of the chip-type box and applies it.
    void selectChip(const ChipType& chip);
    // The list position of the chip-type box; -1 when its text was typed.
    int chipPosition() const { return m_chipPosition; }
    // The chip the chip operations use: the one chosen from the list last,
    // also while the box holds typed text, since its description is still
    // in force.
    const ChipType& chipInForce() const { return *m_chipType; }
    // The chip box's positions and the chips they list.
    static const ChipType* ChipAtBoxPosition(int position);
    static int BoxPositionOf(const ChipType& chip);
    OriginColour originColourOf(const QWidget* field) const;
    void ShowConfigWord();

    // The program's one programming link (its virtual adapter serves "sim").
    ProgrammingLink& programmingLink() { return *m_link; }
    bool eraseQuestionStanding() const { return m_eraseQuestionStanding; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // construction
    void buildToolbar();
    void buildOptionGroups();
    void buildConfigurationGroup();
    void buildLowerArea();
    void buildEraseQuestion();
    void connectHandlers();
    void FormCreate();
    void FormKeyUp(int key, Qt::KeyboardModifiers modifiers);
    bool edTprgKeyPress(QKeyEvent* event);

    // the requests the chip operations take, from the fields (windowrequests.cpp);
    // none when a field they need is incomplete (its message shown)
    std::optional<ReadRequest> readRequest();
    std::optional<ProgramRequest> programRequest();
    std::optional<HexSections> saveSections();
    bool fieldsComplete(std::initializer_list<MaskedHexEdit*> fields);
    bool calibrationByteComplete();

    // the chip and its configuration word
    void setModeButtonFor(const ChipType* chip);
    void showConfigFields();
    void cbTipPicClick();
    void cbCfg0Change();
    void sg2000SetEditText(int column, const QString& text);
    void meIDChange();
    std::array<QString, 4> idCells() const;

    // the calibration word
    void meCalibrChange();
    void btRetlwClick();
    void cbPgmCalibrClick(bool checked);

    // the image's clears with their fields
    void ClearFlashImage();
    void ClearEepromImage();
    void ClearConfigImage();

    // window handlers
    void cbRdFLforClick();
    void cbRdEEforClick();
    void cbPgmFLClick();
    void cbPgmEEClick();
    void sbModePClick();
    void sdExitClick();
    void setOriginColour(QWidget* field, OriginColour colour);

    // the erase question
    void beginEraseQuestion();
    void endEraseQuestion();
    void answerEraseQuestion(EraseAnswer answer);
    bool eraseQuestionKeyPress(QObject* button, QKeyEvent* event);

    friend class WindowOperationHost;

public:
    // Controls, by their names (tests find them by objectName too).
    QToolButton* sbReadFile = nullptr;
    QToolButton* sbWriteFile = nullptr;
    QToolButton* sbEraseEdit = nullptr;
    QToolButton* sbWritePic = nullptr;
    QToolButton* sbReadPic = nullptr;
    QToolButton* sdEraseWritePic = nullptr;
    QToolButton* sbClearPic = nullptr;
    QToolButton* sbReadTipP = nullptr;
    QLineEdit* edText1 = nullptr;
    QComboBox* cbNcomm = nullptr;
    QGroupBox* gbReadFor = nullptr;
    QCheckBox* cbRdFLfor = nullptr;
    MaskedHexEdit* meEndRdFL = nullptr;
    QCheckBox* cbRdEEfor = nullptr;
    MaskedHexEdit* meEndRdEE = nullptr;
    QGroupBox* gbClear = nullptr;
    QToolButton* sdClrFL = nullptr;
    QToolButton* sdClr2000 = nullptr;
    QToolButton* sdClrEE = nullptr;
    QLabel* lbTdelPgm = nullptr;
    QLineEdit* edTprg = nullptr;
    QGroupBox* gbWrite = nullptr;
    QCheckBox* cbPgmFL = nullptr;
    MaskedHexEdit* meBegFL = nullptr;
    MaskedHexEdit* meEndFL = nullptr;
    QCheckBox* cbPgmCfg = nullptr;
    QCheckBox* cbPgmID = nullptr;
    QCheckBox* cbPgmEE = nullptr;
    MaskedHexEdit* meBegEE = nullptr;
    MaskedHexEdit* meEndEE = nullptr;
    QCheckBox* cbPgmCalibr = nullptr;
    QPushButton* btRetlw = nullptr;
    MaskedHexEdit* meCalibr = nullptr;
    QToolButton* sbModeP = nullptr;
    QToolButton* sdExit = nullptr;
    QComboBox* cbTipPic = nullptr;
    QGroupBox* gbCFG = nullptr;
    std::array<QLabel*, kMaxConfigFields> lbCfg{};
    std::array<QComboBox*, kMaxConfigFields> cbCfg{};
    QLabel* lbSizeFL = nullptr;
    QLabel* lbSizeEE = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLineEdit* edNameHex = nullptr;
    QLabel* lbID = nullptr;
    MaskedHexEdit* meID = nullptr;
    QLineEdit* edAdrTmp = nullptr;
    MemoryEditor* tcEditMemory = nullptr;
    // The answers to the erase question, shown beside the narrowed status line.
    QPushButton* btEraseYes = nullptr;
    QPushButton* btEraseNo = nullptr;

    // The user pressed Esc; chip operations poll it.
    bool AbortRequested = false;

private:
    MemoryImage m_image;
    ChipDescription m_chip;
    const ChipType* m_chipType = &DefaultChip();     // the chip in force, its text the working copy
    bool m_idFromGrid = false;                       // IdFromGrid
    int m_chipPosition = -1;
    EraseAnswer m_eraseAnswer = EraseAnswer::None;    // EraseAnswer
    bool m_eraseQuestionStanding = false;
    // A cell editor with the focus closes, and is deleted, while the question stands.
    QPointer<QWidget> m_focusBeforeQuestion;
    HotKeyQueue* m_hotKeys = nullptr;
    std::unique_ptr<WindowOperationHost> m_operationHost;
    std::unique_ptr<ProgrammingLink> m_link;
};
