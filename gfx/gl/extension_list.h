// Extension lists as GLX and EGL give them: names separated by spaces.
#pragma once

// True when name is one whole word of list; false for a null list.
bool extensionListHas(const char* list, const char* name);
