#include "resources/graphics_context.h"

GraphicsContext graphicsContext;
