/*
 * Wraps zlib for ZIP entries: raw deflate done in independent pieces, streaming inflate held to a
 * declared size, and CRC-32 helpers. Each thread compresses with its own Deflater, reset for every
 * piece and primed with the data before it. Every piece but the last ends in a sync flush, so the
 * pieces joined in order make one stream. Their CRCs are joined with ZipCrc32Combine.
 */
#include "framework/zip/ZipCodec.h"

#include "framework/zip/ZipErrors.h"

#include <algorithm>
#include <zlib.h>

namespace qv {

namespace {

// The inflate output buffer is 256 KiB, allocated on the first Feed.
constexpr size_t InflateBufferSize = 256 * 1024;

Bytef *bytesOf(std::string_view data)
{
    // zlib's next_in pointer is non-const, but zlib only reads through it.
    return reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
}

} // namespace

namespace {

// A deflate state and output buffer per thread, reset for each piece: making
// them anew costs more than a small file takes to compress.
class Deflater {
public:
    Deflater()
    {
        // Negative window bits: raw deflate, the zlib stream without header and Adler-32.
        if (deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw EZipFileError("Not enough memory to compress data.");
    }
    ~Deflater() { deflateEnd(&stream_); }

    TZipChunk Compress(std::string_view window, std::string_view input, bool last)
    {
        deflateReset(&stream_);
        // Deflate cannot refer back more than 32 KiB, so only the window's tail is kept: 40000
        // bytes lose their first 7232.
        if (window.size() > ZipWindowSize)
            window.remove_prefix(window.size() - ZipWindowSize);
        if (!window.empty())
            deflateSetDictionary(&stream_, bytesOf(window), static_cast<uInt>(window.size()));
        // Room for the sync flush's empty stored block too.
        const size_t room = deflateBound(&stream_, input.size()) + 16;
        // The buffer only grows and is kept for the next piece.
        if (room > buffer_.size())
            buffer_.resize(room);
        stream_.next_in = bytesOf(input);
        stream_.avail_in = static_cast<uInt>(input.size());
        stream_.next_out = reinterpret_cast<Bytef *>(buffer_.data());
        stream_.avail_out = static_cast<uInt>(room);
        const int result = deflate(&stream_, last ? Z_FINISH : Z_SYNC_FLUSH);
        // Input left over means the output room ran out.
        if (result != (last ? Z_STREAM_END : Z_OK) || stream_.avail_in != 0)
            throw EZipFileError("Data cannot be compressed.");
        TZipChunk chunk;
        chunk.Data.assign(buffer_.data(), room - stream_.avail_out);
        // The CRC is of the uncompressed input, so the pieces' CRCs can be combined.
        chunk.Crc32 = ZipCrc32(input);
        chunk.InputSize = input.size();
        return chunk;
    }

private:
    z_stream stream_{};
    std::string buffer_;
};

} // namespace

TZipChunk ZipCompressChunk(std::string_view window, std::string_view input, bool last)
{
    // One deflater per thread, created on first use and freed when the thread ends.
    thread_local Deflater deflater;
    return deflater.Compress(window, input, last);
}

std::string ZipDeflate(std::string_view data)
{
    return ZipCompressChunk({}, data, true).Data;
}

ZipInflater::ZipInflater(uint64_t limit) : stream_(new z_stream{}), limit_(limit)
{
    if (inflateInit2(stream_, -MAX_WBITS) != Z_OK) {
        delete stream_;
        throw EZipFileError("Not enough memory to decompress data.");
    }
    // A limit of zero means done at once: Feed then writes nothing and returns true.
    done_ = limit_ == 0;
}

ZipInflater::~ZipInflater()
{
    inflateEnd(stream_);
    delete stream_;
}

bool ZipInflater::Feed(std::string_view input, const std::function<void(std::string_view)> &write)
{
    if (buffer_.empty())
        buffer_.resize(InflateBufferSize);
    stream_->next_in = bytesOf(input);
    stream_->avail_in = static_cast<uInt>(input.size());
    while (!done_) {
        stream_->next_out = reinterpret_cast<Bytef *>(buffer_.data());
        stream_->avail_out = static_cast<uInt>(buffer_.size());
        const int result = inflate(stream_, Z_NO_FLUSH);
        // Z_BUF_ERROR only means no progress is possible and is handled below.
        if (result == Z_DATA_ERROR || result == Z_NEED_DICT || result == Z_MEM_ERROR)
            return false;
        const size_t got = buffer_.size() - stream_->avail_out;
        // Output is clamped to the limit: with limit 100, 90 produced and 50 got, 10 are written
        // and 40 dropped.
        const size_t kept = static_cast<size_t>(std::min<uint64_t>(got, limit_ - produced_));
        if (kept > 0)
            write(std::string_view(buffer_.data(), kept));
        produced_ += kept;
        // Once done, later Feed calls write nothing.
        done_ = result == Z_STREAM_END || produced_ == limit_;
        // A full buffer may leave output behind; otherwise more input is needed.
        if (result == Z_BUF_ERROR || (stream_->avail_out != 0 && stream_->avail_in == 0))
            break;
    }
    return true;
}

uint32_t ZipCrc32(std::string_view data)
{
    return ZipCrc32Update(0, data);
}

uint32_t ZipCrc32Update(uint32_t crc, std::string_view data)
{
    // A crc of 0 starts a new CRC, as zlib defines it.
    return static_cast<uint32_t>(crc32_z(crc, reinterpret_cast<const Bytef *>(data.data()), data.size()));
}

uint32_t ZipCrc32Combine(uint32_t first, uint32_t second, uint64_t secondLength)
{
    return static_cast<uint32_t>(crc32_combine64(first, second, static_cast<z_off64_t>(secondLength)));
}

} // namespace qv
