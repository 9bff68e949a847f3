#pragma once

// Which device a port name from the programs' port boxes stands for.
//
//   "sim" (any case)      the built-in virtual hardware, no device at all
//   "comN" (any case)     Linux: /dev/ttyS(N-1); Windows: \\.\COMN
//   a text starting "/"   that device path as it stands
//   anything else         handed to the serial-port library as it stands

#include <QString>
#include <QStringList>

bool IsVirtualPortName(const QString& portName);

// The name to hand to QSerialPort::setPortName for a port name that is not
// the virtual one. An empty result means the name cannot name any device.
QString SerialDeviceForPortName(const QString& portName);

// The names both port boxes offer: "com1" to "com19", "sim", then the
// serial ports the system has that none of those names already reaches,
// each by the name that maps to it (on Linux its device path, such as
// "/dev/ttyUSB0"; on Windows "COM3" and the like).
QStringList PortBoxNames();
// The same for a given list of the system's ports, by those names.
QStringList PortBoxNames(const QStringList& systemPorts);
