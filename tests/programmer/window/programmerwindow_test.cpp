#include "programmer/window/programmerwindow.h"

#include <gtest/gtest.h>

TEST(ProgrammerWindowFrame, hasItsCaptionAndFixedClientSize)
{
    ProgrammerWindow window;
    window.show();
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Программатор pic12,pic16. v02"));
    EXPECT_EQ(window.size(), QSize(394, 448));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
}
