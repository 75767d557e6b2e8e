#include "framework/zip/ZipCodec.h"

#include "framework/zip/ZipErrors.h"

#include <algorithm>
#include <zlib.h>

namespace qv {

namespace {

// deflate cannot expand data by more than this factor, so no valid stream of n
// bytes inflates to more than n * this (plus a little).
constexpr uint64_t MaxInflateRatio = 1032;

} // namespace

std::string ZipDeflate(std::string_view data)
{
    z_stream stream{};
    // Negative window bits: raw deflate, the zlib stream without header and Adler-32.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EZipFileError("Not enough memory to compress data.");
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw EZipFileError("Data cannot be compressed.");
    return out;
}

TZipCompressed ZipCompress(std::string_view data)
{
    return {ZipDeflate(data), ZipCrc32(data)};
}

std::optional<std::string> ZipInflate(std::string_view data, uint32_t size)
{
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        throw EZipFileError("Not enough memory to decompress data.");
    std::string out(std::min<uint64_t>(size, data.size() * MaxInflateRatio + 1024), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    while (result == Z_OK && stream.total_out < size) {
        if (stream.total_out == out.size())
            out.resize(std::min<uint64_t>(size, out.size() * 2));
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + stream.total_out);
        stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
        result = inflate(&stream, Z_NO_FLUSH);
    }
    out.resize(stream.total_out);
    inflateEnd(&stream);
    if (result == Z_DATA_ERROR || result == Z_NEED_DICT || result == Z_MEM_ERROR)
        return std::nullopt;
    return out;
}

uint32_t ZipCrc32(std::string_view data)
{
    return static_cast<uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef *>(data.data()), data.size()));
}

} // namespace qv
