// Deflate (RFC 1951) that looks for one kind of repetition only: a run of
// one byte value, sent as a copy of the byte before it. Everything else is
// a literal, under a Huffman code made from the piece's own counts. For PNG
// rows after the Sub filter, which leaves small differences between
// neighbours (runs of zeros where the picture is flat) and few repeated
// strings: on rendered frames as small as zlib's fastest level, in a
// fifth of its time (png_encoding.cpp), since no string is searched for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Appends count bytes to out as deflate data that starts and ends on a byte
// boundary and refers to nothing before it, so that pieces made apart (each
// on its own thread, say) join into one stream in the order they are
// appended. The piece marked last ends the stream (its block is the final
// one); any other ends with an empty stored block, as zlib's full flush
// does, to reach the byte boundary. Bytes that coding would not make smaller
// are stored as they are.
void appendDeflatedPiece(const uint8_t* bytes, size_t count, bool last, std::vector<uint8_t>* out);
