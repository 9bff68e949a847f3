#include "common/portname.h"

#include <gtest/gtest.h>

namespace {

TEST(PortName, simInAnyCaseIsTheVirtualHardware)
{
    EXPECT_TRUE(IsVirtualPortName("sim"));
    EXPECT_TRUE(IsVirtualPortName("SIM"));
    EXPECT_FALSE(IsVirtualPortName("sim1"));
    EXPECT_FALSE(IsVirtualPortName(""));
}

struct DeviceCase {
    QString name;
    QString device;
};

class SerialDeviceTest : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(SerialDeviceTest, mapsThePortNameToItsDevice)
{
    EXPECT_EQ(SerialDeviceForPortName(GetParam().name), GetParam().device)
        << GetParam().name.toStdString();
}

#ifndef Q_OS_WIN
INSTANTIATE_TEST_SUITE_P(Table, SerialDeviceTest, ::testing::Values(
    DeviceCase{"com1", "/dev/ttyS0"},
    DeviceCase{"COM19", "/dev/ttyS18"},
    DeviceCase{"com0", "com0"},
    DeviceCase{"/dev/ttyUSB0", "/dev/ttyUSB0"},
    DeviceCase{"/dev/pts/3", "/dev/pts/3"},
    DeviceCase{"ttyACM0", "ttyACM0"},
    DeviceCase{"", ""},
    DeviceCase{QString(300, QChar(u'x')), ""}));
#endif


// The port boxes offer com1..com19 and sim, then every serial port the
// system has that none of those already reaches, by the name that opens it.
TEST(PortBoxNames, listTheFixedNamesThenTheSystemsOtherPorts)
{
    QStringList expected;
    for (int n = 1; n <= 19; ++n)
        expected << QStringLiteral("com%1").arg(n);
    expected << "sim";
    EXPECT_EQ(PortBoxNames(QStringList{}), expected);
#ifndef Q_OS_WIN
    const QStringList system{"/dev/ttyS0", "/dev/ttyACM0", "/dev/ttyS30", "/dev/ttyUSB0", "/dev/ttyUSB0"};
    // /dev/ttyS0 is com1; /dev/ttyS30 is beyond com19; a port listed twice
    // is offered once.
    EXPECT_EQ(PortBoxNames(system), (expected + QStringList{"/dev/ttyACM0", "/dev/ttyS30", "/dev/ttyUSB0"}));
    for (const QString& name : PortBoxNames(system))
        EXPECT_FALSE(SerialDeviceForPortName(name).isEmpty() && !IsVirtualPortName(name)) << name.toStdString();
#endif
}

} // namespace
