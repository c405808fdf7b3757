#pragma once

namespace orlavo::ThreadPriority {

// Moves the calling thread to a low CPU and I/O priority for background scans, so a cold scan
// never makes the desktop stutter. Quietly does nothing where the system refuses.
void lowerCurrentThread();

} // namespace orlavo::ThreadPriority
