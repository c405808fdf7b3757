#include <gtest/gtest.h>

#include <string>

#include "support/Process.h"

// Claude Code runs the status-line role after every message: the executable must not need
// Qt or ICU, which live in the windowed role's private library.
TEST(Linkage, ExecutableNeedsNoQtOrIcu) {
    const auto result =
        orlavo::test::runProcess({"/usr/bin/readelf", "--dynamic", "--wide", ORLAVO_EXECUTABLE});
    ASSERT_EQ(result.exitStatus, 0);
    std::size_t needed = 0;
    std::size_t position = 0;
    while ((position = result.output.find("(NEEDED)", position)) != std::string::npos) {
        const auto open = result.output.find('[', position);
        const auto close = result.output.find(']', open);
        const std::string library = result.output.substr(open + 1, close - open - 1);
        EXPECT_EQ(library.find("Qt"), std::string::npos) << library;
        EXPECT_EQ(library.find("icu"), std::string::npos) << library;
        ++needed;
        position = close;
    }
    EXPECT_GT(needed, 0u) << "no dynamic section read";
}
