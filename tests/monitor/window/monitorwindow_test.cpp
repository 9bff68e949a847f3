#include "monitor/window/monitorwindow.h"

#include <gtest/gtest.h>

TEST(MonitorWindowFrame, hasItsCaptionAndFixedClientSize)
{
    MonitorWindow window;
    window.show();
    EXPECT_EQ(window.windowTitle(), "Tulvar. v02");
    EXPECT_EQ(window.size(), QSize(359, 394));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
}
