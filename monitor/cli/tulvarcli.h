#pragma once

// One run of tulvar-cli: the arguments, the port's name and every command
// (or the whole script) checked before the port opens, then the commands
// over one open port, the port closed the orderly way, and an exit status a
// script can test.

#include "monitor/cli/monitorsession.h"
#include "monitor/cli/targetport.h"

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

struct TulvarCliEnvironment {
    // Standard output: the results, help and version.
    std::function<SessionOutput::Written(const QByteArray&)> writeOut = [](const QByteArray&) {
        return SessionOutput::Written::Yes;
    };
    // The system's reason for the last write to standard output that failed.
    std::function<QString()> outFailure = [] { return QString(); };
    // Standard error: status texts, confirmations, failures.
    std::function<void(const QByteArray&)> writeErr = [](const QByteArray&) {};
    // Standard input read whole, for --script -; empty when it cannot be read.
    std::function<std::optional<QByteArray>()> readStandardInput = [] { return std::optional<QByteArray>(); };
    // Ctrl+C, SIGTERM, SIGHUP or a closed pipe seen.
    std::function<bool()> interrupted = [] { return false; };
    // The serial port's descriptor while it is open (-1 once closed).
    std::function<void(int)> portDescriptor = [](int) {};
    // Obtains the port; unset: TargetPort::Open.
    std::function<std::unique_ptr<TargetPort>(const PortChoice&, std::int32_t baud, QString& why)> openPort;
    // How long the target may send nothing, and how long a request is made
    // again (tests make them shorter).
    std::optional<std::chrono::milliseconds> framePatience;
    std::optional<std::chrono::milliseconds> requestPatience;
};

int RunTulvarCli(const QStringList& arguments, TulvarCliEnvironment& environment);
