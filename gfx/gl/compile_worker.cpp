#include "gfx/gl/compile_worker.h"

HlslCompileResult compileIsolated(const HlslSource& source, const IncludeSource& includes) {
    return compileHlsl(source, includes);
}
