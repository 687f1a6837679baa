// A load's compiles started as soon as a file they read is saved. The save
// comes before F5 (and, where a save stands for F5, before the load that the
// save watch starts), so the compiles ahead (compile_ahead.h) run
// while the program still draws its frames, and the load that follows finds
// them done. Nothing else happens at a save: what a load shows comes from
// the load alone.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The files whose saves start compiles, replacing the previous ones; at a
// finished save of any of them, onSave runs on the watch's own thread.
void startCompilesOnSave(const std::vector<std::string>& files, std::function<void()> onSave);
