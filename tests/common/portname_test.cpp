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

} // namespace
