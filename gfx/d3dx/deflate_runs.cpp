#include "gfx/d3dx/deflate_runs.h"

#include <algorithm>
#include <cstring>

namespace {

// The literal/length alphabet: the 256 bytes, the end of a block and the 29
// codes of a copy's length.
constexpr int kSymbols = 286;
constexpr int kEndOfBlock = 256;
// Deflate allows 15 bits; 14 lets four literals go into the bit buffer
// between two stores (putLiterals), for a file 0.03 % larger.
constexpr unsigned kLongestCode = 14;
constexpr size_t kStoredBlockBytes = 65535;
constexpr size_t kLongestRun = 258;
// Runs are looked for in windows of 8 bytes, one compare a window.
constexpr size_t kWindow = 8;

struct LengthCode {
    uint16_t symbol;
    uint8_t extraBits;
    uint16_t extra;
};

// The code of each length of a copy, 3 to 258 (RFC 1951, 3.2.5).
struct LengthCodes {
    LengthCode of[kLongestRun + 1] = {};
    LengthCodes() {
        static const uint16_t base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                          31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const uint8_t extraBits[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        for (int code = 0; code < 29; ++code) {
            // 258 has a code of its own, though the one before could say it.
            size_t end = code + 1 < 29 ? base[code + 1] : kLongestRun + 1;
            for (size_t length = base[code]; length < end; ++length)
                of[length] = {uint16_t(257 + code), extraBits[code], uint16_t(length - base[code])};
        }
    }
};
const LengthCodes kLengthCodes;

// Bits into a buffer that has room for them, least significant bit first,
// as deflate packs them. Whole words are stored, of which only the filled
// bytes count: the buffer needs 8 bytes of slack past the last byte.
struct BitWriter {
    uint8_t* out;
    size_t at = 0;
    uint64_t bits = 0;
    unsigned count = 0;  // fewer than 8 after a store, at most 63 before

    void add(uint32_t value, unsigned length) {
        bits |= uint64_t(value) << count;
        count += length;
    }
    void store() {
        std::memcpy(out + at, &bits, sizeof bits);
        at += count / 8;
        bits >>= count & ~7u;
        count %= 8;
    }
    // value: up to 32 bits.
    void put(uint32_t value, unsigned length) {
        add(value, length);
        store();
    }
    void toByteBoundary() {
        if (count) put(0, 8 - count);
    }
};

// Huffman codes are sent from their first bit: reversed in the stream.
uint32_t reversed(uint32_t code, unsigned length) {
    uint32_t result = 0;
    for (unsigned i = 0; i < length; ++i, code >>= 1) result = (result << 1) | (code & 1);
    return result;
}

// Code lengths of a Huffman code for the counts (0 for a symbol not used),
// built by merging the two lightest trees, leaves first on ties. Where the
// longest code would pass kLongestCode, the counts are halved (a used
// symbol keeps at least 1) and the code is built again: rare symbols pay a
// bit or two, and at the worst the counts end equal, in codes of 9 bits.
void codeLengthsOf(const uint32_t* counts, uint8_t* lengths) {
    std::vector<uint64_t> weights(counts, counts + kSymbols);
    for (;;) {
        std::vector<int> used;
        for (int s = 0; s < kSymbols; ++s) {
            lengths[s] = 0;
            if (weights[size_t(s)]) used.push_back(s);
        }
        if (used.size() == 1) {
            lengths[used[0]] = 1;
            return;
        }
        std::stable_sort(used.begin(), used.end(),
                         [&](int a, int b) { return weights[size_t(a)] < weights[size_t(b)]; });
        // The leaves in order of weight, then the merged trees, which come
        // in order of weight too.
        std::vector<uint64_t> weight;
        for (int s : used) weight.push_back(weights[size_t(s)]);
        std::vector<size_t> parent(2 * used.size() - 1, 0);
        size_t leaf = 0, merged = used.size();
        auto lightest = [&] {
            bool takeLeaf = leaf < used.size() && (merged == weight.size() || weight[leaf] <= weight[merged]);
            return takeLeaf ? leaf++ : merged++;
        };
        while (weight.size() < parent.size()) {
            size_t a = lightest(), b = lightest();
            parent[a] = parent[b] = weight.size();
            weight.push_back(weight[a] + weight[b]);
        }
        std::vector<unsigned> depth(parent.size(), 0);
        unsigned deepest = 0;
        for (size_t node = parent.size() - 1; node-- > 0;) depth[node] = depth[parent[node]] + 1;
        for (size_t i = 0; i < used.size(); ++i) {
            lengths[used[i]] = uint8_t(depth[i]);
            deepest = std::max(deepest, depth[i]);
        }
        if (deepest <= kLongestCode) return;
        for (uint64_t& w : weights)
            if (w) w = (w >> 1) | 1;
    }
}

// The canonical codes of the lengths (RFC 1951, 3.2.2), reversed for sending.
void codesOf(const uint8_t* lengths, uint32_t* codes) {
    uint32_t perLength[kLongestCode + 1] = {};
    for (int s = 0; s < kSymbols; ++s) ++perLength[lengths[s]];
    perLength[0] = 0;
    uint32_t next[kLongestCode + 1] = {};
    for (unsigned length = 1, code = 0; length <= kLongestCode; ++length) {
        code = (code + perLength[length - 1]) << 1;
        next[length] = code;
    }
    for (int s = 0; s < kSymbols; ++s) codes[s] = lengths[s] ? reversed(next[lengths[s]]++, lengths[s]) : 0;
}

bool equalsEightTimes(const uint8_t* bytes, uint8_t value) {
    static_assert(kWindow == sizeof(uint64_t), "a window is compared as one word");
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word == value * 0x0101010101010101ull;
}

// Calls literals(from, count) and run(length) for what the bytes are, in
// order. A run is a copy of the byte before it, 3 to kLongestRun bytes:
// where the kWindow bytes from a multiple of kWindow are one value, the
// whole stretch of that value is its first byte and runs. Looking at one
// window at a time costs a picture that is not flat next to nothing (a
// shorter run would save little over its literals), and misses only
// stretches of fewer than 15 bytes. Both passes over a piece (counting,
// then coding) take the same steps.
template <typename Literals, typename Run>
void forEachPart(const uint8_t* bytes, size_t count, Literals literals, Run run) {
    size_t pending = 0;  // the first byte not handed on
    for (size_t window = 0; window + kWindow <= count; window += kWindow) {
        const uint8_t value = bytes[window];
        if (window < pending || !equalsEightTimes(bytes + window, value)) continue;
        size_t first = window, end = window + kWindow;
        while (first > pending && bytes[first - 1] == value) --first;
        while (end + kWindow <= count && equalsEightTimes(bytes + end, value)) end += kWindow;
        while (end < count && bytes[end] == value) ++end;
        literals(bytes + pending, first + 1 - pending);
        for (size_t left = end - first - 1; left > 0;) {
            size_t length = std::min(left, kLongestRun);
            // What is left must make a copy too.
            if (left > length && left - length < 3) length = left - 3;
            run(length);
            left -= length;
        }
        pending = end;
    }
    if (pending < count) literals(bytes + pending, count - pending);
}

// A piece's symbols counted, and the bits their extra bits and distances take.
struct SymbolCounts {
    // Four tables of literals, so that a value repeated does not wait on
    // one counter.
    uint32_t literals[4][256] = {};
    uint32_t symbols[kSymbols] = {};
    uint64_t otherBits = 0;

    void addLiterals(const uint8_t* bytes, size_t count) {
        size_t i = 0;
        for (; i + 4 <= count; i += 4)
            for (size_t k = 0; k < 4; ++k) ++literals[k][bytes[i + k]];
        for (; i < count; ++i) ++literals[0][bytes[i]];
    }
    void addRun(size_t length) {
        const LengthCode& code = kLengthCodes.of[length];
        ++symbols[code.symbol];
        otherBits += code.extraBits + 1;
    }
    void total() {
        for (int s = 0; s < 256; ++s) symbols[s] = literals[0][s] + literals[1][s] + literals[2][s] + literals[3][s];
        symbols[kEndOfBlock] = 1;
    }
};

// The header of a block with dynamic codes: the lengths of the literal and
// length code; two distance codes of one bit, of which only distance 1 is
// used (a complete code, which every inflater takes); the lengths sent
// under a code that gives each length from 0 to 15 four bits.
void putDynamicHeader(BitWriter* writer, const uint8_t* lengths, bool last) {
    writer->put(last ? 1 : 0, 1);
    writer->put(2, 2);               // dynamic Huffman codes
    writer->put(kSymbols - 257, 5);  // HLIT
    writer->put(2 - 1, 5);           // HDIST
    writer->put(19 - 4, 4);          // HCLEN
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    for (int symbol : order) writer->put(symbol < 16 ? 4 : 0, 3);
    // Among sixteen codes of four bits, length n's code is n.
    for (int s = 0; s < kSymbols; ++s) writer->put(reversed(lengths[s], 4), 4);
    for (int distance = 0; distance < 2; ++distance) writer->put(reversed(1, 4), 4);
}
constexpr uint64_t kDynamicHeaderBits = 3 + 5 + 5 + 4 + 19 * 3 + (kSymbols + 2) * 4;

// The codes of two literals in a row, indexed by the two bytes read as one
// little-endian word (the first byte low): code in the low 32 bits, length
// above.
using LiteralPairs = std::vector<uint64_t>;
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "byte pairs are read as little-endian words");

void makeLiteralPairs(const uint8_t* lengths, const uint32_t* codes, LiteralPairs* pairs) {
    pairs->resize(1 << 16);
    for (uint32_t second = 0; second < 256; ++second)
        for (uint32_t first = 0; first < 256; ++first)
            (*pairs)[second << 8 | first] =
                (codes[first] | codes[second] << lengths[first]) | uint64_t(lengths[first] + lengths[second]) << 32;
}

// entries: a literal's code in the low 16 bits, its length above.
void putLiterals(BitWriter* writer, const uint8_t* bytes, size_t count, const LiteralPairs& pairs,
                 const uint32_t* entries) {
    // Four codes of up to 14 bits beside the up to 7 bits a store leaves: one
    // store, two look-ups and two additions for four bytes.
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint16_t first, second;
        std::memcpy(&first, bytes + i, 2);
        std::memcpy(&second, bytes + i + 2, 2);
        writer->add(uint32_t(pairs[first]), unsigned(pairs[first] >> 32));
        writer->add(uint32_t(pairs[second]), unsigned(pairs[second] >> 32));
        writer->store();
    }
    for (; i < count; ++i) writer->put(entries[bytes[i]] & 0xFFFF, entries[bytes[i]] >> 16);
}

// A run is a copy of distance 1: distance code 0, whose code is one 0 bit.
void putRun(BitWriter* writer, size_t length, const uint8_t* lengths, const uint32_t* codes) {
    const LengthCode& code = kLengthCodes.of[length];
    writer->add(codes[code.symbol], lengths[code.symbol]);
    writer->add(code.extra, code.extraBits);
    writer->add(0, 1);
    writer->store();
}

void putSymbols(BitWriter* writer, const uint8_t* bytes, size_t count, const uint8_t* lengths, const uint32_t* codes) {
    uint32_t entries[256];
    for (int s = 0; s < 256; ++s) entries[s] = codes[s] | uint32_t(lengths[s]) << 16;
    // Half a megabyte: made anew for each piece, kept by each thread.
    static thread_local LiteralPairs pairs;
    makeLiteralPairs(lengths, codes, &pairs);
    forEachPart(
        bytes, count, [&](const uint8_t* from, size_t n) { putLiterals(writer, from, n, pairs, entries); },
        [&](size_t length) { putRun(writer, length, lengths, codes); });
    writer->put(codes[kEndOfBlock], lengths[kEndOfBlock]);
}

void putStored(BitWriter* writer, const uint8_t* bytes, size_t count, bool last) {
    do {
        size_t length = std::min(count, kStoredBlockBytes);
        writer->put(last && length == count ? 1 : 0, 1);
        writer->put(0, 2);
        writer->toByteBoundary();
        writer->put(uint32_t(length) | uint32_t(~length & 0xFFFF) << 16, 32);
        if (length) {
            std::memcpy(writer->out + writer->at, bytes, length);
            writer->at += length;
            bytes += length;
            count -= length;
        }
    } while (count > 0);
}

}  // namespace

void appendDeflatedPiece(const uint8_t* bytes, size_t count, bool last, std::vector<uint8_t>* out) {
    SymbolCounts counts;
    forEachPart(
        bytes, count, [&](const uint8_t* from, size_t n) { counts.addLiterals(from, n); },
        [&](size_t length) { counts.addRun(length); });
    counts.total();
    uint8_t lengths[kSymbols];
    uint32_t codes[kSymbols];
    codeLengthsOf(counts.symbols, lengths);
    codesOf(lengths, codes);
    uint64_t codedBits = kDynamicHeaderBits + counts.otherBits;
    for (int s = 0; s < kSymbols; ++s) codedBits += uint64_t(counts.symbols[s]) * lengths[s];
    const size_t storedBytes = count + 5 * (count / kStoredBlockBytes + 1);

    size_t start = out->size();
    // Room for the smaller form, the empty block and the last word stored.
    out->resize(start + storedBytes + 16);
    BitWriter writer{out->data() + start};
    if (codedBits / 8 >= storedBytes) {
        putStored(&writer, bytes, count, last);
    } else {
        putDynamicHeader(&writer, lengths, last);
        putSymbols(&writer, bytes, count, lengths, codes);
    }
    if (!last) putStored(&writer, nullptr, 0, false);
    writer.toByteBoundary();
    out->resize(start + writer.at);
}
