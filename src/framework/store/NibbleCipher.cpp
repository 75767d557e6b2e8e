#include "framework/store/NibbleCipher.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <immintrin.h>

namespace qv {

uint8_t NibbleStep(uint8_t x, NibbleCipherState &state, bool decipher)
{
    const uint8_t a = state.S[state.i];
    const uint8_t b = state.S[state.j];
    state.S[state.i] = b;
    state.S[state.j] = a;
    state.i = (state.i + 1) & 15;
    const uint8_t out = (state.i ^ x ^ b) & 15;
    const uint8_t plain = decipher ? out : (x & 15);
    state.j = ((state.j + plain + a) ^ (state.i + b)) & 15;
    return out;
}

void NibbleKeySetup(std::string_view key1, std::string_view key2, NibbleCipherState &state)
{
    for (uint8_t k = 0; k < 16; ++k)
        state.S[k] = k;
    state.i = 0;
    state.j = 0;
    for (const unsigned char c : key1) {
        NibbleStep(c >> 4, state, false);
        NibbleStep(c & 15, state, true);
    }
    for (const unsigned char c : key2) {
        NibbleStep(c >> 4, state, true);
        NibbleStep(c & 15, state, false);
    }
}

namespace {

// The state with S held in one 64-bit word, nibble k at bits 4k to 4k+3: the
// exchange is two shifts and an XOR in registers instead of stores and loads
// the next step must wait for. Steps exactly as NibbleStep.
struct PackedState {
    uint64_t s;
    unsigned i, j;

    explicit PackedState(const NibbleCipherState &state) : s(0), i(state.i), j(state.j)
    {
        for (unsigned k = 0; k < 16; ++k)
            s |= uint64_t(state.S[k] & 15) << (4 * k);
    }

    // Inlined into each processor's copy of the loops.
    template <bool Decipher> [[gnu::always_inline]] unsigned step(unsigned x)
    {
        const unsigned a = (s >> (4 * i)) & 15;
        const unsigned b = (s >> (4 * j)) & 15;
        const uint64_t exchange = a ^ b; // 0 when i = j: nothing changes
        s ^= (exchange << (4 * i)) | (exchange << (4 * j));
        i = (i + 1) & 15;
        const unsigned out = (i ^ x ^ b) & 15;
        const unsigned plain = Decipher ? out : (x & 15);
        j = ((j + plain + a) ^ (i + b)) & 15;
        return out;
    }

    template <bool Decipher> [[gnu::always_inline]] unsigned char byte(unsigned char d)
    {
        const unsigned hi = step<Decipher>(d >> 4);
        return static_cast<unsigned char>((hi << 4) | step<Decipher>(d & 15));
    }
};

// Where the processor has them, BMI2's shifts by a register take one
// operation instead of three: the steps are mostly such shifts.
#define QV_CIPHER_LOOP __attribute__((target_clones("arch=haswell", "default")))

template <bool Decipher> QV_CIPHER_LOOP void cipherBytes(unsigned char *data, size_t count, PackedState state)
{
    for (size_t n = 0; n < count; ++n)
        data[n] = state.byte<Decipher>(data[n]);
}

// Lanes whole blocks at once, each from the keyed state: the blocks' steps
// do not depend on each other, so the processor overlaps them.
constexpr size_t Lanes = 4;

template <bool Decipher>
QV_CIPHER_LOOP void cipherLanes(unsigned char *data, size_t blockSize, const PackedState &keyed)
{
    // Four named states, so that each stays in registers.
    PackedState a = keyed, b = keyed, c = keyed, d = keyed;
    unsigned char *const pa = data, *const pb = data + blockSize, *const pc = pb + blockSize,
                         *const pd = pc + blockSize;
    for (size_t n = 0; n < blockSize; ++n) {
        pa[n] = a.template byte<Decipher>(pa[n]);
        pb[n] = b.template byte<Decipher>(pb[n]);
        pc[n] = c.template byte<Decipher>(pc[n]);
        pd[n] = d.template byte<Decipher>(pd[n]);
    }
}

// Eight blocks at once in AVX2 registers, two sets of four 64-bit lanes (the
// sets' steps overlap). Every lane steps with the same i, as all blocks start
// from one state; the data goes through eight bytes of each block at a time.
constexpr size_t VectorBlocks = 8;

struct VectorLanes {
    __m256i s, j;
};

template <bool Decipher>
[[gnu::always_inline, gnu::target("avx2")]] inline __m256i vectorStep(VectorLanes &lanes, __m128i i4, __m256i nextI,
                                                                      __m256i x)
{
    const __m256i fifteen = _mm256_set1_epi64x(15);
    const __m256i a = _mm256_and_si256(_mm256_srl_epi64(lanes.s, i4), fifteen);
    const __m256i j4 = _mm256_slli_epi64(lanes.j, 2);
    const __m256i b = _mm256_and_si256(_mm256_srlv_epi64(lanes.s, j4), fifteen);
    const __m256i exchange = _mm256_xor_si256(a, b);
    lanes.s = _mm256_xor_si256(lanes.s, _mm256_or_si256(_mm256_sll_epi64(exchange, i4),
                                                        _mm256_sllv_epi64(exchange, j4)));
    const __m256i out = _mm256_and_si256(_mm256_xor_si256(_mm256_xor_si256(nextI, x), b), fifteen);
    const __m256i plain = Decipher ? out : x;
    lanes.j = _mm256_and_si256(_mm256_xor_si256(_mm256_add_epi64(_mm256_add_epi64(lanes.j, plain), a),
                                                _mm256_add_epi64(nextI, b)),
                               fifteen);
    return out;
}

template <bool Decipher>
[[gnu::target("avx2")]] void cipherVectors(unsigned char *data, size_t blockSize, const PackedState &keyed)
{
    VectorLanes sets[2];
    for (VectorLanes &set : sets) {
        set.s = _mm256_set1_epi64x(static_cast<long long>(keyed.s));
        set.j = _mm256_set1_epi64x(keyed.j);
    }
    const __m256i fifteen = _mm256_set1_epi64x(15);
    unsigned i = keyed.i;
    for (size_t n = 0; n < blockSize; n += 8) {
        __m256i in[2], out[2] = {_mm256_setzero_si256(), _mm256_setzero_si256()};
        for (int set = 0; set < 2; ++set) {
            unsigned char *const p = data + 4 * set * blockSize + n;
            long long word[4];
            for (int lane = 0; lane < 4; ++lane)
                std::memcpy(&word[lane], p + lane * blockSize, 8);
            in[set] = _mm256_set_epi64x(word[3], word[2], word[1], word[0]);
        }
        for (int k = 0; k < 16; ++k) {
            // High nibble first: bits 8b+4 for step 2b, bits 8b for step 2b+1.
            const int shift = 8 * (k / 2) + (k % 2 ? 0 : 4);
            const __m128i i4 = _mm_cvtsi32_si128(int(4 * i));
            i = (i + 1) & 15;
            const __m256i nextI = _mm256_set1_epi64x(i);
            for (int set = 0; set < 2; ++set) {
                const __m256i x = _mm256_and_si256(_mm256_srli_epi64(in[set], shift), fifteen);
                const __m256i o = vectorStep<Decipher>(sets[set], i4, nextI, x);
                out[set] = _mm256_or_si256(out[set], _mm256_slli_epi64(o, shift));
            }
        }
        for (int set = 0; set < 2; ++set) {
            unsigned char *const p = data + 4 * set * blockSize + n;
            alignas(32) long long word[4];
            _mm256_store_si256(reinterpret_cast<__m256i *>(word), out[set]);
            for (int lane = 0; lane < 4; ++lane)
                std::memcpy(p + lane * blockSize, &word[lane], 8);
        }
    }
}

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

template <bool Decipher>
void cipherBlocks(unsigned char *data, size_t count, size_t blockSize, const PackedState &keyed)
{
    size_t at = 0;
    if (blockSize % 8 == 0 && hasAvx2())
        for (; count - at >= VectorBlocks * blockSize; at += VectorBlocks * blockSize)
            cipherVectors<Decipher>(data + at, blockSize, keyed);
    for (; count - at >= Lanes * blockSize; at += Lanes * blockSize)
        cipherLanes<Decipher>(data + at, blockSize, keyed);
    for (; at < count; at += blockSize)
        cipherBytes<Decipher>(data + at, std::min(blockSize, count - at), keyed);
}

PackedState keyedState(std::string_view key1, std::string_view key2)
{
    NibbleCipherState state;
    NibbleKeySetup(key1, key2, state);
    return PackedState(state);
}

} // namespace

std::string CipherString(std::string_view data, std::string_view key1, std::string_view key2, bool encipher)
{
    std::string result(data);
    CipherBuffer(result.data(), static_cast<std::ptrdiff_t>(result.size()), key1, key2, encipher);
    return result;
}

void CipherBuffer(void *buffer, std::ptrdiff_t count, std::string_view key1, std::string_view key2,
                  bool encipher)
{
    if (count <= 0)
        return;
    CipherBlocks(buffer, static_cast<size_t>(count), static_cast<size_t>(count), key1, key2, encipher);
}

void CipherBlocks(void *buffer, size_t count, size_t blockSize, std::string_view key1, std::string_view key2,
                  bool encipher)
{
    if (count == 0 || blockSize == 0)
        return;
    const PackedState keyed = keyedState(key1, key2);
    auto *data = static_cast<unsigned char *>(buffer);
    if (encipher)
        cipherBlocks<false>(data, count, blockSize, keyed);
    else
        cipherBlocks<true>(data, count, blockSize, keyed);
}

uint32_t Crc32OfString(std::string_view s)
{
    // zlib's crc32 is exactly this CRC; feed it in chunks that fit its uInt length.
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto *bytes = reinterpret_cast<const Bytef *>(s.data());
    size_t left = s.size();
    while (left > 0) {
        const uInt chunk = left > (1u << 30) ? (1u << 30) : static_cast<uInt>(left);
        crc = crc32(crc, bytes, chunk);
        bytes += chunk;
        left -= chunk;
    }
    return static_cast<uint32_t>(crc);
}

} // namespace qv
