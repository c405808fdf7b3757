#pragma once

namespace orlavo {
struct CommandLineOptions;
}

// The one symbol the executable looks up in the windowed role's private library. Both are built
// together: the options read by the executable pass as they are.
using WindowEntryFunction = int (*)(int argc, char** argv, const orlavo::CommandLineOptions& options);
inline constexpr const char* kWindowEntrySymbol = "orlavo_run_windowed";
