// A DEFLATE encoder that emits its whole input as one dynamic-Huffman block.
// zlib ends a block whenever its symbol buffer fills (at most 32K symbols),
// which a noisy 120 KB image always overruns; this encoder keeps every
// symbol of the stream and codes them with a single pair of tables.
#include "skinart.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

// Turns a byte buffer into a raw DEFLATE stream of one final block whose code tables are built
// from that buffer's own statistics. The input is first reduced to tokens; their symbol counts
// give length-limited code lengths, which are run-length coded for the block header and also
// turned into canonical codes. Header, tokens and end marker then go through the bit writer in
// that order. The counting pass and the writing pass must pick the same symbols, because an
// uncounted symbol has length 0 and would write no bits. The zlib header and checksum are left to
// the caller.
struct Token {
    uint16_t length;    // 0 for a literal
    uint16_t value;     // literal byte, or match distance
};

const int kMinMatch = 3;
const int kMaxMatch = 258;
// Bounds the search at each position, so long chains of equal hashes cost compression rather than
// time.
const int kMaxChain = 256;
const int kGoodEnough = 128;  // stop searching once a match this long is found

// Length codes 257..285: base lengths and extra bits.
const uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// Code lengths are sent in this order so that the rarely used ones come last and can be cut off
// the end.
const uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Returns the index of the largest base not above length; the symbol is 257 plus that index.
// Length 20 gives index 12 (base 19), so symbol 269 with extra value 1 in 2 bits. Length 258 has
// its own entry, 28, although 227 plus 5 extra bits would reach it too. A length below 3 would run
// off the front of the table.
int lengthCode(int length) {
    int i = 28;
    while (kLengthBase[i] > length) --i;
    return i;
}

// Same search for distances, which must be at least 1. Distance 100 gives code 13 (base 97) with
// extra value 3 in 5 bits.
int distCode(int dist) {
    int i = 29;
    while (kDistBase[i] > dist) --i;
    return i;
}

// Hash-chain search: head holds the newest position for each hash and prevInChain links it to
// older ones, with -1 as the end. Each position must be inserted once only, since a second insert
// would link it to itself.
std::vector<Token> findMatches(const std::vector<uint8_t>& data, int windowBits) {
    const int window = 1 << windowBits;
    const int hashSize = 1 << 15;
    std::vector<int> head(hashSize, -1), prevInChain(data.size(), -1);
    auto hashAt = [&](size_t i) {
        return ((data[i] << 10) ^ (data[i + 1] << 5) ^ data[i + 2]) & (hashSize - 1);
    };
    auto insert = [&](size_t i) {
        if (i + 2 >= data.size()) return;
        int h = hashAt(i);
        prevInChain[i] = head[h];
        head[h] = int(i);
    };
    // Must run before position i is inserted, or i would find itself at distance 0. Different byte
    // triples can share a hash, so the bytes are always compared. A candidate may overlap the
    // current position: in a run of equal bytes, distance 1 can yield a length of 258.
    auto longest = [&](size_t i, int& bestDist) {
        int best = 0;
        if (i + 2 >= data.size()) return 0;
        int limit = int(std::min<size_t>(kMaxMatch, data.size() - i));
        int candidate = head[hashAt(i)];
        for (int chain = 0; candidate >= 0 && chain < kMaxChain; ++chain) {
            int dist = int(i) - candidate;
            // Chains run from newest to oldest, so once one candidate is too far back all later
            // ones are as well.
            if (dist > window) break;
            int n = 0;
            while (n < limit && data[candidate + n] == data[i + n]) ++n;
            // Strictly greater, so among equal lengths the nearest match wins and needs no more
            // distance bits than a farther one.
            if (n > best) {
                best = n;
                bestDist = dist;
                if (n >= kGoodEnough || n == limit) break;
            }
            candidate = prevInChain[candidate];
        }
        return best >= kMinMatch ? best : 0;
    };

    // Lazy matching: a match is taken only when the next position does not
    // start a longer one.
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < data.size()) {
        int dist = 0;
        int len = longest(i, dist);
        if (len) {
            int nextDist = 0;
            // Inserted before looking ahead, so that the search at i + 1 can use distance 1.
            insert(i);
            int nextLen = i + 1 < data.size() ? longest(i + 1, nextDist) : 0;
            if (nextLen > len) {
                // Only this byte goes out as a literal. The next round repeats the search at i + 1
                // and finds the same longer match, as nothing was inserted in between.
                tokens.push_back({0, data[i]});
                ++i;
                continue;
            }
            tokens.push_back({uint16_t(len), uint16_t(dist)});
            // The covered positions still enter the chains so that later data can match them; k
            // starts at 1 because i is already in.
            for (int k = 1; k < len; ++k) insert(i + k);
            i += len;
        } else {
            insert(i);
            tokens.push_back({0, data[i]});
            ++i;
        }
    }
    return tokens;
}

// Package-merge: optimal code lengths no longer than maxBits.
std::vector<uint8_t> limitedCodeLengths(const std::vector<uint32_t>& freq, int maxBits) {
    std::vector<uint8_t> lengths(freq.size(), 0);
    std::vector<int> used;
    for (size_t s = 0; s < freq.size(); ++s)
        if (freq[s]) used.push_back(int(s));
    if (used.empty()) return lengths;
    // A lone symbol still needs one bit; the general path would take 2n - 2 = 0 items and leave it
    // at length 0.
    if (used.size() == 1) {
        lengths[used[0]] = 1;
        return lengths;
    }
    // Package-merge needs ascending weights; the tie on symbol number keeps the result
    // deterministic.
    std::sort(used.begin(), used.end(), [&](int a, int b) {
        return freq[a] != freq[b] ? freq[a] < freq[b] : a < b;
    });
    struct Item {
        uint64_t weight;
        std::vector<uint16_t> leaves;  // occurrences per used symbol
    };
    const size_t n = used.size();
    std::vector<Item> leafItems;
    for (size_t k = 0; k < n; ++k) {
        Item it{freq[used[k]], std::vector<uint16_t>(n, 0)};
        it.leaves[k] = 1;
        leafItems.push_back(it);
    }
    std::vector<Item> current = leafItems;
    // Each level pairs neighbours into packages, dropping an odd last item, and merges them with
    // the original leaves by weight. There must be no more than 2^maxBits used symbols.
    for (int level = 1; level < maxBits; ++level) {
        std::vector<Item> packages;
        for (size_t k = 0; k + 1 < current.size(); k += 2) {
            Item p{current[k].weight + current[k + 1].weight, current[k].leaves};
            for (size_t j = 0; j < n; ++j) p.leaves[j] += current[k + 1].leaves[j];
            packages.push_back(std::move(p));
        }
        std::vector<Item> merged;
        size_t a = 0, b = 0;
        while (a < leafItems.size() || b < packages.size()) {
            if (b >= packages.size() ||
                (a < leafItems.size() && leafItems[a].weight <= packages[b].weight))
                merged.push_back(leafItems[a++]);
            else
                merged.push_back(packages[b++]);
        }
        current.swap(merged);
    }
    // A symbol's length is how often it occurs in the cheapest 2n - 2 items. Weights 1, 1, 2 with
    // maxBits 2 leave 1, 1, 2 and the package 2; taking all four gives lengths 2, 2, 1.
    for (size_t k = 0; k < 2 * n - 2; ++k)
        for (size_t j = 0; j < n; ++j) lengths[used[j]] += uint8_t(current[k].leaves[j]);
    return lengths;
}

// Codes follow from the lengths alone, which is why the block stores only lengths. Lengths 2, 1, 2
// give codes 10, 0, 11: shorter codes first, then symbol order.
std::vector<uint16_t> canonicalCodes(const std::vector<uint8_t>& lengths) {
    std::array<int, 16> count{};
    for (uint8_t l : lengths) count[l]++;
    // Unused symbols take no code space; counting them would shift every code.
    count[0] = 0;
    std::array<int, 16> next{};
    int code = 0;
    for (int bits = 1; bits < 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    std::vector<uint16_t> codes(lengths.size(), 0);
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s]) codes[s] = uint16_t(next[lengths[s]]++);
    return codes;
}

// Packs bits into bytes from the lowest bit up. Writing 1 in 1 bit and then 2 in 2 bits leaves 101
// in binary, or 5, in the low bits. A width of 0 writes nothing, which suits codes without extra
// bits.
struct BitWriter {
    std::vector<uint8_t> out;
    uint32_t buffer = 0;
    int count = 0;
    void bits(uint32_t value, int n) {  // least significant bit first
        for (int i = 0; i < n; ++i) {
            buffer |= ((value >> i) & 1u) << count;
            if (++count == 8) {
                out.push_back(uint8_t(buffer));
                buffer = 0;
                count = 0;
            }
        }
    }
    void huffman(uint16_t code, int length) {  // Huffman codes go most significant bit first
        for (int i = length - 1; i >= 0; --i) bits((code >> i) & 1u, 1);
    }
    void flush() {
        if (count) out.push_back(uint8_t(buffer));
        buffer = 0;
        count = 0;
    }
};

struct CodeLengthSymbol {
    uint8_t symbol;
    uint8_t extra;
};

// Run-length codes the concatenated literal/length and distance lengths.
std::vector<CodeLengthSymbol> runLengthCode(const std::vector<uint8_t>& lengths) {
    std::vector<CodeLengthSymbol> out;
    size_t i = 0;
    while (i < lengths.size()) {
        uint8_t v = lengths[i];
        size_t run = 1;
        while (i + run < lengths.size() && lengths[i + run] == v) ++run;
        size_t left = run;
        if (v == 0) {
            // 18 covers 11 to 138 zeros and 17 covers 3 to 10. A run of 140 becomes 18 with extra
            // 127, then two plain zeros.
            while (left >= 11) {
                size_t n = std::min<size_t>(left, 138);
                out.push_back({18, uint8_t(n - 11)});
                left -= n;
            }
            if (left >= 3) {
                out.push_back({17, uint8_t(left - 3)});
                left = 0;
            }
        } else {
            // 16 repeats the previous length, so the value itself must go out once first. Nine 8s
            // become 8, a repeat of six, then two plain 8s.
            out.push_back({v, 0});
            --left;
            while (left >= 3) {
                size_t n = std::min<size_t>(left, 6);
                out.push_back({16, uint8_t(n - 3)});
                left -= n;
            }
        }
        for (; left; --left) out.push_back({v, 0});
        i += run;
    }
    return out;
}

}  // namespace

std::vector<uint8_t> deflateOneDynamicBlock(const std::vector<uint8_t>& data, int windowBits) {
    std::vector<Token> tokens = findMatches(data, windowBits);

    std::vector<uint32_t> litFreq(286, 0), distFreq(30, 0);
    for (const Token& t : tokens) {
        if (t.length == 0) {
            litFreq[t.value]++;
        } else {
            litFreq[257 + lengthCode(t.length)]++;
            distFreq[distCode(t.value)]++;
        }
    }
    // The end-of-block symbol is written once, so it needs a code even when the input is empty.
    litFreq[256] = 1;
    // Two distance codes at least, so that the table is a complete code.
    if (std::count_if(distFreq.begin(), distFreq.end(), [](uint32_t f) { return f; }) < 2) {
        if (!distFreq[0]) distFreq[0] = 1;
        else distFreq[1] = 1;
    }

    // 15 is the longest code DEFLATE allows here, and the largest length the code-length alphabet
    // can express.
    std::vector<uint8_t> litLen = limitedCodeLengths(litFreq, 15);
    std::vector<uint8_t> distLen = limitedCodeLengths(distFreq, 15);
    // Trailing unused symbols are cut, but the header cannot state fewer than 257 literal/length
    // codes or 1 distance code.
    int hlit = 286;
    while (hlit > 257 && !litLen[hlit - 1]) --hlit;
    int hdist = 30;
    while (hdist > 1 && !distLen[hdist - 1]) --hdist;

    // Both tables form one sequence, so a repeat may run across the border between them.
    std::vector<uint8_t> allLengths(litLen.begin(), litLen.begin() + hlit);
    allLengths.insert(allLengths.end(), distLen.begin(), distLen.begin() + hdist);
    std::vector<CodeLengthSymbol> rle = runLengthCode(allLengths);
    std::vector<uint32_t> clFreq(19, 0);
    for (const CodeLengthSymbol& s : rle) clFreq[s.symbol]++;
    // These lengths are stored in 3 bits each, hence the limit of 7.
    std::vector<uint8_t> clLen = limitedCodeLengths(clFreq, 7);
    int hclen = 19;
    while (hclen > 4 && !clLen[kCodeLengthOrder[hclen - 1]]) --hclen;

    std::vector<uint16_t> litCodes = canonicalCodes(litLen), distCodes = canonicalCodes(distLen),
                          clCodes = canonicalCodes(clLen);

    BitWriter w;
    w.bits(1, 1);  // final block
    w.bits(2, 2);  // dynamic Huffman
    w.bits(uint32_t(hlit - 257), 5);
    w.bits(uint32_t(hdist - 1), 5);
    w.bits(uint32_t(hclen - 4), 4);
    for (int k = 0; k < hclen; ++k) w.bits(clLen[kCodeLengthOrder[k]], 3);
    for (const CodeLengthSymbol& s : rle) {
        w.huffman(clCodes[s.symbol], clLen[s.symbol]);
        if (s.symbol == 16) w.bits(s.extra, 2);
        if (s.symbol == 17) w.bits(s.extra, 3);
        if (s.symbol == 18) w.bits(s.extra, 7);
    }
    for (const Token& t : tokens) {
        if (t.length == 0) {
            w.huffman(litCodes[t.value], litLen[t.value]);
            continue;
        }
        int lc = lengthCode(t.length);
        w.huffman(litCodes[257 + lc], litLen[257 + lc]);
        w.bits(uint32_t(t.length - kLengthBase[lc]), kLengthExtra[lc]);
        int dc = distCode(t.value);
        w.huffman(distCodes[dc], distLen[dc]);
        w.bits(uint32_t(t.value - kDistBase[dc]), kDistExtra[dc]);
    }
    w.huffman(litCodes[256], litLen[256]);
    w.flush();
    return w.out;
}
