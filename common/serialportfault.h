#pragma once

// Why a serial device would not open, in words a user can act on: the
// system's facts about the device (looked at without opening it, since an
// open would move the lines of a port another program holds) and the
// serial-port library's error.

#include <QSerialPort>
#include <QString>

enum class SerialPortFault {
    Busy,             // another program holds it
    PermissionDenied, // this user may not open it
    NoSuchDevice,     // absent, or gone while opening
    NotSerialPort,    // a file or device that is no serial port
};

struct SerialDeviceFacts {
    bool exists = false;
    bool characterDevice = false;
    bool readWritable = false; // by this user
};
SerialDeviceFacts SerialDeviceFactsOf(const QString& path);

SerialPortFault SerialPortFaultOf(const SerialDeviceFacts& facts, QSerialPort::SerialPortError error);

// "port busy: another program holds it", ...: what the command lines say
// after the device's name.
QString SerialPortFaultText(SerialPortFault fault);

// The device path a port name opens, for the facts: a bare name such as
// "ttyUSB0" lies in /dev.
QString SerialDevicePath(const QString& device);
