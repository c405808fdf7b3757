#pragma once

// The one symbol the executable looks up in the windowed role's private library.
using WindowEntryFunction = int (*)(int argc, char** argv);
inline constexpr const char* kWindowEntrySymbol = "orlavo_run_windowed";
