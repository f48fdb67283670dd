#pragma once
// The body of the detached thread that watches the desktop's mouse for side-button
// presses. Ends silently when the watch cannot be set up; otherwise runs until the
// process ends.
namespace velmoor {
void mouse_hook_thread();
}  // namespace velmoor
