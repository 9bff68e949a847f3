#include "common/standarddescriptors.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In a child process with some of the three closed: after the call, the
// next file opened gets a number above 2, and the three are open again.
int ChildWithClosed(std::initializer_list<int> closed)
{
    const pid_t child = ::fork();
    if (child == 0) {
        for (const int descriptor : closed)
            ::close(descriptor);
        EnsureStandardDescriptorsOpen();
        const int file = ::open("/dev/null", O_RDONLY);
        bool open = true;
        for (int descriptor = 0; descriptor <= 2; ++descriptor)
            open = open && ::fcntl(descriptor, F_GETFD) != -1;
        ::_exit(file > 2 && open ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardDescriptors, ClosedOnesAreOpenedBeforeAnyFileTakesTheirNumbers)
{
    EXPECT_EQ(ChildWithClosed({0, 1, 2}), 0);
    EXPECT_EQ(ChildWithClosed({2}), 0);
    EXPECT_EQ(ChildWithClosed({0}), 0);
    EXPECT_EQ(ChildWithClosed({}), 0);
}

} // namespace
