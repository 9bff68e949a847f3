#pragma once

// A monitor window whose port names "fake" and "vt" reach links the test
// can see: "fake" a scripted link, "vt" an in-process virtual target. Any
// other name is opened as the program would.

#include "monitor/link/virtualtargetlink.h"
#include "monitor/support/forwardinglink.h"
#include "monitor/support/scriptedlink.h"
#include "monitor/support/session.h"
#include "monitor/window/monitorwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

// Forwards to a scripted link that outlives the window's hold on it.
class SharedScriptedLink final : public ForwardingLink {
public:
    explicit SharedScriptedLink(std::shared_ptr<ScriptedLink> link)
        : ForwardingLink(std::move(link))
    {
    }
    std::optional<std::uint8_t> ReadLinkByteWithin(std::chrono::microseconds wait) override
    {
        if (onRead)
            onRead();
        return ForwardingLink::ReadLinkByteWithin(wait);
    }
    // An answer is a read too.
    std::optional<std::uint8_t> ReadAnswerWithin(std::chrono::microseconds wait) override
    {
        if (onRead)
            onRead();
        return ForwardingLink::ReadAnswerWithin(wait);
    }

    std::function<void()> onRead;
};

class MonitorWindowTest : public testing::Test {
public:
    MonitorWindowTest()
        : window([this](const QString& name) -> std::unique_ptr<MonitorLink> {
            ++opens;
            if (name == "fake") {
                auto link = std::make_unique<SharedScriptedLink>(fake);
                link->onRead = [this] {
                    if (onRead)
                        onRead();
                };
                return link;
            }
            if (name == "vt")
                return std::make_unique<VirtualTargetLink>(target);
            return OpenMonitorLink(name);
        })
    {
        window.SetErrorReporter([this](const QString& message) { errors.push_back(message); });
        window.show();
    }

    template <typename T = QToolButton>
    T* Control(const char* name)
    {
        auto* control = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QToolButton* Button(const char* name) { return Control<QToolButton>(name); }
    QLineEdit* Edit(const char* name) { return Control<QLineEdit>(name); }
    QString Status() { return Edit("edTextRs")->text(); }
    void SetPort(const QString& name) { Control<QComboBox>("cbNcomm")->setCurrentText(name); }
    void SetBaud(const QString& text) { Control<QComboBox>("cbV232")->setCurrentText(text); }

    // Where a key goes: to an open list (a popup has the keyboard while it
    // is open), else to the focused control, or to the window.
    QWidget* KeyReceiver()
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            return popup->focusWidget() ? popup->focusWidget() : popup;
        QWidget* receiver = QApplication::focusWidget();
        return receiver && receiver->window() == &window ? receiver : &window;
    }

    // A key as the user presses it. What the key starts runs once its events
    // have been delivered, when the event loop comes round to it.
    void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(KeyReceiver(), key, modifiers);
        QCoreApplication::sendPostedEvents();
    }

    // Opens the port named and switches the supply on.
    void OpenAndPower(const QString& port)
    {
        SetPort(port);
        Button("sdOnOfRs")->click();
        Button("sdOnOf5v")->click();
    }

    // Starts the exchange and runs the steps inside it; returns when the
    // exchange has ended.
    bool Exchange(std::vector<Session::Step> steps, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        auto* exchange = Button("sdOnOfMon");
        // The handler processes events once before its loop starts, and puts
        // the button down after that whatever happened there; the steps
        // wait for the loop itself.
        // On the scripted port frames of a running target with one RAM byte
        // (header 0x00), a quiet before each, show the exchange where frames
        // start: the first two are read but not shown, the third is shown.
        // A scripted frame that follows must have that header too, unless a
        // request went between them (the routine changes its header only
        // for a request).
        const bool scripted = Control<QComboBox>("cbNcomm")->currentText() == "fake";
        steps.insert(steps.begin(),
                     {Session::Step{[this] { return window.ExchangeRunning(); }, [this, scripted] {
                                        if (scripted) {
                                            for (int frame = 0; frame < 3; ++frame)
                                                fake->QueueAfter(std::chrono::milliseconds(5), {0x00, 0x00});
                                        }
                                    }},
                      Session::Step{[this] { return fake->incoming.empty(); }, {}}});
        Session session(std::move(steps), [exchange] {
            if (exchange->isChecked())
                exchange->click();
        }, limit);
        exchange->click();
        return session.Finished();
    }

    std::shared_ptr<ScriptedLink> fake = std::make_shared<ScriptedLink>();
    std::shared_ptr<VirtualTarget> target = std::make_shared<VirtualTarget>();
    std::function<void()> onRead;
    std::vector<QString> errors;
    int opens = 0;
    MonitorWindow window;
};
