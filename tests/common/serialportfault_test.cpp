#include "common/serialportfault.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Why a port would not open, as the user is told: from what the file
// system says of the device and the serial-port library's error. (Root
// opens any device, so a test process cannot meet most of these itself.)
TEST(SerialPortFault, IsNamedFromTheDeviceAndTheError)
{
    struct Case {
        const char* name;
        SerialDeviceFacts facts;
        QSerialPort::SerialPortError error;
        SerialPortFault fault;
    };
    const std::vector<Case> cases{
        {"missing", {false, false, false}, QSerialPort::DeviceNotFoundError, SerialPortFault::NoSuchDevice},
        {"vanished while opening", {true, true, true}, QSerialPort::DeviceNotFoundError, SerialPortFault::NoSuchDevice},
        {"a plain file", {true, false, true}, QSerialPort::UnknownError, SerialPortFault::NotSerialPort},
        {"not the user's to open", {true, true, false}, QSerialPort::PermissionError, SerialPortFault::PermissionDenied},
        {"locked by another program", {true, true, true}, QSerialPort::PermissionError, SerialPortFault::Busy},
        {"unplugged while opening", {true, true, true}, QSerialPort::ResourceError, SerialPortFault::NoSuchDevice},
        {"a device without terminal settings", {true, true, true}, QSerialPort::UnsupportedOperationError,
         SerialPortFault::NotSerialPort},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SerialPortFaultOf(c.facts, c.error), c.fault) << c.name;
}

} // namespace
