#pragma once

namespace orlavo::OrlavoApp {

// The process entry: the status-line command when "--statusline" is among the arguments,
// else the windowed application, loaded from its private library.
int main(int argc, char** argv);

} // namespace orlavo::OrlavoApp
