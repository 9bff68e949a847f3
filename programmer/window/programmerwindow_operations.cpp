// The chip operations' handlers and the erase question.

#include "programmer/window/programmerwindow.h"

#include "programmer/adapter/programminglink.h"
#include "programmer/chipops/chipoperations.h"
#include "programmer/window/windowoperationhost.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The status line gives up 48 of its 177 pixels to the two answers.
constexpr int kStatusLineWidth = 177;
constexpr int kNarrowedStatusLineWidth = 129;
constexpr int kAnswerButtonWidth = (kStatusLineWidth - kNarrowedStatusLineWidth) / 2;
} // namespace

// Another chip operation running owns the port: a second one does nothing
// at all, and its fields are not even looked at.
void ProgrammerWindow::sbWritePicClick()
{
    if (m_link->ChipBusy())
        return;
    if (const std::optional<ProgramRequest> request = programRequest())
        ProgramChip(*m_operationHost, *m_link, *request);
}

void ProgrammerWindow::sbReadPicClick()
{
    if (m_link->ChipBusy())
        return;
    if (const std::optional<ReadRequest> request = readRequest())
        ReadChip(*m_operationHost, *m_link, *request);
}

void ProgrammerWindow::sdEraseWritePicClick()
{
    if (m_link->ChipBusy())
        return;
    if (const std::optional<ProgramRequest> request = programRequest())
        EraseAndProgramChip(*m_operationHost, *m_link, *request);
}

void ProgrammerWindow::sbClearPicClick() { EraseChip(*m_operationHost, *m_link, chipInForce()); }
void ProgrammerWindow::sbReadTipPClick() { IdentifyChip(*m_operationHost, *m_link); }

void ProgrammerWindow::buildEraseQuestion()
{
    const QRect status = edText1->geometry();
    auto makeButton = [this, &status](const char* name, const char* caption, int index) {
        auto* button = new QPushButton(QString::fromUtf8(caption), this);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(status.x() + kNarrowedStatusLineWidth + index * kAnswerButtonWidth, status.y(),
                            kAnswerButtonWidth, status.height());
        // The caption needs all of the narrow button; the style draws no focus
        // frame that small, so the focused answer (the one Enter gives) is outlined.
        button->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"
                                             "QPushButton:focus { border: 2px solid palette(highlight);"
                                             " border-radius: 3px; background: palette(button); }"));
        button->setFocusPolicy(Qt::StrongFocus);
        button->hide();
        return button;
    };
    btEraseYes = makeButton("btEraseYes", "Да", 0);
    btEraseNo = makeButton("btEraseNo", "Нет", 1);
    btEraseYes->setToolTip(QString::fromUtf8("Стереть PIC (Enter)"));
    btEraseNo->setToolTip(QString::fromUtf8("Не стирать (Esc)"));
    connect(btEraseYes, &QPushButton::clicked, this, [this] { answerEraseQuestion(EraseAnswer::Proceed); });
    connect(btEraseNo, &QPushButton::clicked, this, [this] { answerEraseQuestion(EraseAnswer::Cancel); });
}

void ProgrammerWindow::beginEraseQuestion()
{
    m_eraseQuestionStanding = true;
    m_focusBeforeQuestion = QApplication::focusWidget();
    edText1->resize(kNarrowedStatusLineWidth, edText1->height());
    btEraseYes->show();
    btEraseNo->show();
    btEraseYes->setFocus();
    // Leaving an edited port box applies its text (cbTipPicClick), which puts
    // the focus on the status line: take it back for the answer.
    if (QApplication::focusWidget() != btEraseYes)
        btEraseYes->setFocus();
}

void ProgrammerWindow::endEraseQuestion()
{
    m_eraseQuestionStanding = false;
    btEraseYes->hide();
    btEraseNo->hide();
    edText1->resize(kStatusLineWidth, edText1->height());
    if (m_focusBeforeQuestion && m_focusBeforeQuestion->isVisible())
        m_focusBeforeQuestion->setFocus();
    m_focusBeforeQuestion = nullptr;
}

void ProgrammerWindow::answerEraseQuestion(EraseAnswer answer)
{
    if (m_eraseQuestionStanding)
        m_eraseAnswer = answer;
}

// Enter answers with the button that has the focus; Esc cancels.
bool ProgrammerWindow::eraseQuestionKeyPress(QObject* button, QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        answerEraseQuestion(button == btEraseYes ? EraseAnswer::Proceed : EraseAnswer::Cancel);
        return true;
    case Qt::Key_Escape:
        answerEraseQuestion(EraseAnswer::Cancel);
        return true;
    default:
        return false;
    }
}

// Closing the window ends a running chip operation at once, so the program
// can end: the erase question is answered with cancel, and the connection is
// abandoned (lines dropped, port closed, any wait cut short), after which the
// operation stops at its next step.
void ProgrammerWindow::closeEvent(QCloseEvent* event)
{
    answerEraseQuestion(EraseAnswer::Cancel);
    m_link->AbandonConnection();
    QWidget::closeEvent(event);
}
