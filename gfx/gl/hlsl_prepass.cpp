#include "gfx/gl/hlsl_prepass.h"

std::string prepassHlsl(const std::string& text, const std::string&, PrepassContext*) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) return text.substr(3);
    return text;
}
