#pragma once

// Which device a port name from the programs' port boxes stands for.
//
//   "sim" (any case)      the built-in virtual hardware, no device at all
//   "comN" (any case)     Linux: /dev/ttyS(N-1); Windows: \\.\COMN
//   a text starting "/"   that device path as it stands
//   anything else         handed to the serial-port library as it stands

#include <QString>

bool IsVirtualPortName(const QString& portName);

// The name to hand to QSerialPort::setPortName for a port name that is not
// the virtual one. An empty result means the name cannot name any device.
QString SerialDeviceForPortName(const QString& portName);
