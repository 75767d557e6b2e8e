#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Raw deflate (no zlib header or trailer) at zlib's default level, as ZIP
// entries hold it.
std::string ZipDeflate(std::string_view data);

// What a new entry stores of its data: the raw deflate bytes and the CRC-32.
struct TZipCompressed {
    std::string Data;
    uint32_t Crc32 = 0;
};
TZipCompressed ZipCompress(std::string_view data);

// Inflates raw deflate data, producing at most size bytes (the entry's declared
// size; the buffer grows with the output, so a false size cannot force a huge
// allocation). Returns nothing when the stream is corrupt; a stream that ends
// early gives a shorter result.
std::optional<std::string> ZipInflate(std::string_view data, uint32_t size);

// The standard CRC-32 (reflected, initial FFFFFFFF, final complement).
uint32_t ZipCrc32(std::string_view data);

} // namespace qv
