#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// The record and file cipher: a keyed stream cipher on 4-bit units. Stored
// records and encrypted files depend on every detail, so nothing here may change.
struct NibbleCipherState {
    uint8_t S[16];
    uint8_t i;
    uint8_t j;
};

// One step on the low 4 bits of x; returns the output nibble.
uint8_t NibbleStep(uint8_t x, NibbleCipherState &state, bool decipher);
void NibbleKeySetup(std::string_view key1, std::string_view key2, NibbleCipherState &state);

// Same length out as in; each call starts from a freshly keyed state.
std::string CipherString(std::string_view data, std::string_view key1, std::string_view key2, bool encipher);
// In place over the first count bytes; a count of 0 or less changes nothing.
void CipherBuffer(void *buffer, std::ptrdiff_t count, std::string_view key1, std::string_view key2,
                  bool encipher);

// The first count bytes in consecutive blocks of blockSize (the last may be
// shorter), each as CipherBuffer would do it alone: from a freshly keyed state.
void CipherBlocks(void *buffer, size_t count, size_t blockSize, std::string_view key1, std::string_view key2,
                  bool encipher);

// CRC-32 (ISO-HDLC / zlib) of all bytes; 0 for the empty string.
uint32_t Crc32OfString(std::string_view s);

} // namespace qv
