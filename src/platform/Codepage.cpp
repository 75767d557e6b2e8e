#include "platform/Codepage.h"

#include "platform/Exception.h"

#include <cerrno>
#include <iconv.h>

namespace qv {

namespace {

// One conversion descriptor per call keeps the functions safe to use from
// several threads at once.
class Converter {
public:
    Converter(const char *to, const char *from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw Exception(std::string("Code page conversion from ") + from + " to " + to +
                            " is not available.");
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // Converts as much as possible; returns false where the input stops being
    // convertible, leaving in and out just past what was done.
    bool Run(const char *&in, size_t &inLeft, char *&out, size_t &outLeft)
    {
        char *src = const_cast<char *>(in);
        const size_t done = iconv(cd_, &src, &inLeft, &out, &outLeft);
        in = src;
        return done != static_cast<size_t>(-1);
    }

private:
    iconv_t cd_;
};

// Length of the UTF-8 sequence starting at s (at most left bytes), or 1 when
// the bytes there are not valid UTF-8, so the caller skips one byte.
size_t Utf8SequenceLength(const unsigned char *s, size_t left)
{
    size_t length = 1;
    if (s[0] >= 0xC2 && s[0] <= 0xDF)
        length = 2;
    else if (s[0] >= 0xE0 && s[0] <= 0xEF)
        length = 3;
    else if (s[0] >= 0xF0 && s[0] <= 0xF4)
        length = 4;
    if (length > left)
        return 1;
    for (size_t i = 1; i < length; ++i)
        if ((s[i] & 0xC0) != 0x80)
            return 1;
    return length;
}

} // namespace

std::string Cp437ToUtf8(std::string_view cp437)
{
    Converter converter("UTF-8", "CP437");
    std::string result(cp437.size() * 3, '\0'); // no CP437 character needs more than 3 bytes
    const char *in = cp437.data();
    size_t inLeft = cp437.size();
    char *out = result.data();
    size_t outLeft = result.size();
    if (!converter.Run(in, inLeft, out, outLeft))
        throw Exception("Text cannot be converted from code page 437.");
    result.resize(result.size() - outLeft);
    return result;
}

std::string Utf8ToCp437(std::string_view utf8)
{
    Converter converter("CP437", "UTF-8");
    std::string result(utf8.size(), '\0');
    const char *in = utf8.data();
    size_t inLeft = utf8.size();
    char *out = result.data();
    size_t outLeft = result.size();
    while (!converter.Run(in, inLeft, out, outLeft)) {
        // EILSEQ or EINVAL: a character without a CP437 form, or broken UTF-8.
        const size_t skip = Utf8SequenceLength(reinterpret_cast<const unsigned char *>(in), inLeft);
        in += skip;
        inLeft -= skip;
        *out++ = '?';
        --outLeft;
    }
    result.resize(result.size() - outLeft);
    return result;
}

} // namespace qv
