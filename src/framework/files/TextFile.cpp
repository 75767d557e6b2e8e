/*
 * Converts between a text file's bytes and UTF-8 text, steered by the byte-order mark.
 * DecodeTextFile picks the encoding from a leading UTF-8, UTF-16LE or UTF-16BE mark and turns
 * UTF-16 into UTF-8 through QString. EncodeTextFile prepends the mark again and converts back.
 * LoadTextFile and SaveTextFile wrap the pair around ReadFileBytes and WriteFileBytes.
 */
#include "framework/files/TextFile.h"

#include "platform/FileOperations.h"

#include <QString>

namespace qv {

namespace {

// UTF-16 bytes after the mark to UTF-8; an odd last byte counts as a unit
// whose other byte is zero.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    // Rounds up so an odd last byte still makes a unit: 5 bytes give 3 units.
    std::u16string units((bytes.size() + 1) / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = 2 * i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[2 * i + 1]) : 0u;
        // The bytes 0x41 0x00 give the unit 0x0041 little-endian but 0x4100 big-endian.
        units[i] = static_cast<char16_t>(bigEndian ? (first << 8 | second) : (second << 8 | first));
    }
    return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toStdString();
}

std::string utf8ToUtf16(const std::string &text, bool bigEndian)
{
    const std::u16string units = QString::fromStdString(text).toStdU16String();
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (const char16_t unit : units) {
        // Each UTF-16 unit, surrogates included, becomes two bytes in the order the mark names.
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

} // namespace

void DecodeTextFile(const std::string &bytes, TextFileEncoding &encoding, std::string &text)
{
    const std::string_view view = bytes;
    if (view.starts_with("\xEF\xBB\xBF")) {
        encoding = teUtf8;
        // Only the mark is removed; the UTF-8 after it is kept byte for byte, not checked.
        text = view.substr(3);
    } else if (view.starts_with("\xFF\xFE")) {
        encoding = teUtf16LE;
        text = utf16ToUtf8(view.substr(2), false);
    } else if (view.starts_with("\xFE\xFF")) {
        encoding = teUtf16BE;
        text = utf16ToUtf8(view.substr(2), true);
    } else {
        encoding = teNone;
        text = bytes;
    }
}

std::string EncodeTextFile(const std::string &text, TextFileEncoding encoding)
{
    // Any negative value, not only teNone, gives the bare text; any value above teUtf16LE falls
    // through to big-endian.
    if (encoding < 0)
        return text;
    if (encoding == teUtf8)
        return "\xEF\xBB\xBF" + text;
    if (encoding == teUtf16LE)
        return "\xFF\xFE" + utf8ToUtf16(text, false);
    return "\xFE\xFF" + utf8ToUtf16(text, true);
}

void LoadTextFile(const std::string &fileName, TextFileEncoding &encoding, std::string &text)
{
    DecodeTextFile(ReadFileBytes(fileName), encoding, text);
}

void SaveTextFile(const std::string &fileName, const std::string &text, TextFileEncoding encoding)
{
    WriteFileBytes(fileName, EncodeTextFile(text, encoding));
}

} // namespace qv
