#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct z_stream_s;

namespace qv {

// New entries are compressed in pieces of this size, each primed with the
// window of data before it, so that a large entry compresses on several cores
// and no task holds more than a piece.
constexpr size_t ZipChunkSize = 1 << 20;
constexpr size_t ZipWindowSize = 32768;

// One piece of an entry's data compressed: the pieces of an entry joined in
// order are one raw deflate stream (all but the last end in a sync flush).
struct TZipChunk {
    std::string Data;
    uint32_t Crc32 = 0;
    uint64_t InputSize = 0;
};
// window: the data just before input (at most ZipWindowSize bytes are used).
TZipChunk ZipCompressChunk(std::string_view window, std::string_view input, bool last);

// Raw deflate (no zlib header or trailer) at zlib's default level, as ZIP
// entries hold it: the data as one piece.
std::string ZipDeflate(std::string_view data);

// Inflates raw deflate data fed piece by piece, handing the output on as it
// comes and producing no more than a limit (the entry's declared size).
class ZipInflater {
public:
    explicit ZipInflater(uint64_t limit);
    ~ZipInflater();
    ZipInflater(const ZipInflater &) = delete;
    ZipInflater &operator=(const ZipInflater &) = delete;

    // False when the data is corrupt. Output beyond the limit is dropped.
    bool Feed(std::string_view input, const std::function<void(std::string_view)> &write);
    // The stream's end was reached, or the limit.
    bool Done() const { return done_; }
    uint64_t Produced() const { return produced_; }

private:
    z_stream_s *stream_;
    uint64_t limit_;
    uint64_t produced_ = 0;
    bool done_ = false;
    std::string buffer_;
};

// The standard CRC-32 (reflected, initial FFFFFFFF, final complement);
// ZipCrc32Update continues one over more data.
uint32_t ZipCrc32(std::string_view data);
uint32_t ZipCrc32Update(uint32_t crc, std::string_view data);
// The CRC-32 of two pieces joined, from theirs and the second one's length.
uint32_t ZipCrc32Combine(uint32_t first, uint32_t second, uint64_t secondLength);

} // namespace qv
