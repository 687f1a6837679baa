// No key reaches a window that is never shown, so no save stands in for F5:
// the files a compile read are of no use here.
#include "win32/desktop/compiled_files.h"

void noteCompiledFiles(const std::vector<std::string>&) {}
