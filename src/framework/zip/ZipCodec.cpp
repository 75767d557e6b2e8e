#include "framework/zip/ZipCodec.h"

#include "framework/zip/ZipErrors.h"

#include <algorithm>
#include <zlib.h>

namespace qv {

namespace {

constexpr size_t InflateBufferSize = 256 * 1024;

Bytef *bytesOf(std::string_view data)
{
    return reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
}

} // namespace

TZipChunk ZipCompressChunk(std::string_view window, std::string_view input, bool last)
{
    z_stream stream{};
    // Negative window bits: raw deflate, the zlib stream without header and Adler-32.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EZipFileError("Not enough memory to compress data.");
    if (window.size() > ZipWindowSize)
        window.remove_prefix(window.size() - ZipWindowSize);
    if (!window.empty())
        deflateSetDictionary(&stream, bytesOf(window), static_cast<uInt>(window.size()));
    TZipChunk chunk;
    // Room for the sync flush's empty stored block too.
    chunk.Data.resize(deflateBound(&stream, input.size()) + 16);
    stream.next_in = bytesOf(input);
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef *>(chunk.Data.data());
    stream.avail_out = static_cast<uInt>(chunk.Data.size());
    const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    chunk.Data.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != (last ? Z_STREAM_END : Z_OK) || stream.avail_in != 0)
        throw EZipFileError("Data cannot be compressed.");
    chunk.Crc32 = ZipCrc32(input);
    chunk.InputSize = input.size();
    return chunk;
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
        if (result == Z_DATA_ERROR || result == Z_NEED_DICT || result == Z_MEM_ERROR)
            return false;
        const size_t got = buffer_.size() - stream_->avail_out;
        const size_t kept = static_cast<size_t>(std::min<uint64_t>(got, limit_ - produced_));
        if (kept > 0)
            write(std::string_view(buffer_.data(), kept));
        produced_ += kept;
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
    return static_cast<uint32_t>(crc32_z(crc, reinterpret_cast<const Bytef *>(data.data()), data.size()));
}

uint32_t ZipCrc32Combine(uint32_t first, uint32_t second, uint64_t secondLength)
{
    return static_cast<uint32_t>(crc32_combine64(first, second, static_cast<z_off64_t>(secondLength)));
}

} // namespace qv
