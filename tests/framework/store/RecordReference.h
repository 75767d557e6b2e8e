#pragma once

// An independent reading of stored records, written from the record format's
// description alone (cipher, CRC framing, 04-joined lines), so that the store
// and this decoder must agree byte for byte.

#include <zlib.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace recordref {

class Nibbles {
public:
    Nibbles(const std::string &key1, const std::string &key2)
    {
        for (int k = 0; k < 16; ++k)
            s_[k] = k;
        for (unsigned char c : key1) {
            step(c >> 4, false);
            step(c & 0x0F, true);
        }
        for (unsigned char c : key2) {
            step(c >> 4, true);
            step(c & 0x0F, false);
        }
    }

    std::string run(const std::string &data, bool decipher)
    {
        std::string out;
        for (unsigned char d : data) {
            const int hi = step(d >> 4, decipher);
            const int lo = step(d & 0x0F, decipher);
            out += static_cast<char>(hi * 16 + lo);
        }
        return out;
    }

private:
    int step(int x, bool decipher)
    {
        const int a = s_[i_], b = s_[j_];
        s_[i_] = b;
        s_[j_] = a;
        i_ = (i_ + 1) % 16;
        const int out = (i_ ^ x ^ b) % 16;
        const int plain = decipher ? out : x % 16;
        j_ = ((j_ + plain + a) ^ (i_ + b)) % 16;
        return out;
    }

    int s_[16];
    int i_ = 0, j_ = 0;
};

inline std::string reversed(std::string s)
{
    return std::string(s.rbegin(), s.rend());
}

// The store's keys for a collection key path.
inline std::string key1() { return reversed("_harbingers"); }
inline std::string key2(const std::string &collection) { return reversed(collection); }

inline uint32_t crc(const std::string &text)
{
    return static_cast<uint32_t>(
        ::crc32(0L, reinterpret_cast<const Bytef *>(text.data()), static_cast<uInt>(text.size())));
}

// The deciphered block: 4 CRC bytes, least significant first, then the text.
inline std::string plainBlock(const std::string &text)
{
    const uint32_t c = crc(text);
    std::string block;
    for (int k = 0; k < 4; ++k)
        block += static_cast<char>((c >> (8 * k)) & 0xFF);
    return block + text;
}

inline std::string encipher(const std::string &plain, const std::string &collection)
{
    return Nibbles(key1(), key2(collection)).run(plain, false);
}

// The record's values by name, or nothing when the CRC does not match.
inline std::optional<std::map<std::string, std::string>> decode(const std::string &block,
                                                               const std::string &collection)
{
    if (block.size() < 4)
        return std::nullopt;
    const std::string plain = Nibbles(key1(), key2(collection)).run(block, true);
    const std::string text = plain.substr(4);
    uint32_t stored = 0;
    for (int k = 0; k < 4; ++k)
        stored |= uint32_t(static_cast<unsigned char>(plain[k])) << (8 * k);
    if (stored != crc(text))
        return std::nullopt;
    std::map<std::string, std::string> values;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\x04', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t eq = line.find('=');
        values[line.substr(0, eq)] = eq == std::string::npos ? "" : line.substr(eq + 1);
        start = end + 1;
    }
    return values;
}

} // namespace recordref
