#include "framework/store/NibbleCipher.h"

#include <zlib.h>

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

void cipherBytes(unsigned char *data, size_t count, NibbleCipherState &state, bool encipher)
{
    const bool decipher = !encipher;
    for (size_t n = 0; n < count; ++n) {
        const uint8_t hi = NibbleStep(data[n] >> 4, state, decipher);
        const uint8_t lo = NibbleStep(data[n] & 15, state, decipher);
        data[n] = static_cast<unsigned char>((hi << 4) | lo);
    }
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
    NibbleCipherState state;
    NibbleKeySetup(key1, key2, state);
    cipherBytes(static_cast<unsigned char *>(buffer), static_cast<size_t>(count), state, encipher);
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
