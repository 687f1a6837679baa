// The ID3DXBuffer that the compiler and the texture shader hand out: a copy
// of some bytes with a reference count.
#pragma once

#include <cstddef>
#include <string>

#include "gfx/d3dx9.h"

// Null when the memory cannot be had.
ID3DXBuffer* createD3DXBuffer(const void* data, size_t size);

// A message buffer: the text's lines with a line end between two, none after
// the last, NUL-terminated; null when the text has none.
ID3DXBuffer* createD3DXMessageBuffer(const std::string& text);
