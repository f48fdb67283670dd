#pragma once
// The program's start-up and its setup hook.
#include <shell/app.hpp>

namespace velmoor {

// Builds the application and runs it until its window has closed. Every failure
// on the way is fatal (exit status 101).
void run();

// Called once by the shell, on the main thread, after window `main` exists.
shell::Expected<void> on_setup(shell::App& app);

}  // namespace velmoor
