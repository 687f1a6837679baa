// Internal to the Linux platform: the D3DX compile tells which files on disk
// a compile read (the file itself and every include), so that on a desktop
// that hides F5 from us a save of any of them can stand for the key.
#pragma once

#include <string>
#include <vector>

// Replaces the files of the previous compile, which has read them by then:
// a change the save watch has seen up to now may have been read halfway.
// Costs nothing on an X11 session, where no save counts.
void noteCompiledFiles(const std::vector<std::string>& paths);
