#include <gtest/gtest.h>

#include "support/Process.h"

// Without "--statusline" the executable loads the windowed role from its private library.
TEST(WindowedRole, LoadsThePrivateLibrary) {
    orlavo::test::ProcessOptions options;
    options.environment.push_back("QT_QPA_PLATFORM=offscreen");
    EXPECT_EQ(orlavo::test::runProcess({ORLAVO_EXECUTABLE}, options).exitStatus, 0);
}
