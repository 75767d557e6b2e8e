/*
 * Replaces the compiled pattern's matches in subject_ with the expanded format template, up to
 * count of them, building a new result string. Replace calls ExecMatch again from the end of each
 * replacement and copies the unmatched text between matches. An empty match right where the
 * previous match ended is not replaced again. Instead, stepOverEmptyMatch gives the bytes to copy
 * before searching on.
 */
#include "regex/QvRegEx.h"

namespace qv {

namespace {

using namespace regexbits;

// Byte count of the sequence a lead byte starts: ASCII, continuation bytes and any other value
// give 1, and 0xE2 gives 3.
size_t utf8SequenceLength(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF7)
        return 4;
    if (lead >= 0xF8 && lead <= 0xFB)
        return 5;
    if (lead >= 0xFC && lead <= 0xFD)
        return 6;
    return 1;
}

// The bytes to copy past an empty match at position: a whole UTF-8 sequence in
// UTF mode, and never a CR without the LF that follows it when lines end in CR LF.
size_t stepOverEmptyMatch(const std::string &subject, size_t position, bool utf8, bool crLfMode)
{
    size_t step = utf8 ? utf8SequenceLength(static_cast<unsigned char>(subject[position])) : 1;
    if (step == 1 && crLfMode && subject[position] == '\r' && position + 1 < subject.size()
        && subject[position + 1] == '\n')
        step = 2;
    // A sequence cut short by the end of subject copies only the bytes left.
    return std::min(step, subject.size() - position);
}

} // namespace

// Returns the number of replacements, and a negative count sets no limit. When nothing matches,
// result stays empty.
int TQvRegExReplace::Replace(std::string &result, uint32_t startOffset, int count)
{
    result.clear();
    if (count == 0 || !Compiled() || !Compiled()->code)
        return 0;
    if (!compiledTemplate_)
        CompileFormatPattern();
    std::vector<int> ovector(OvectorSize());
    const int size = static_cast<int>(ovector.size());
    const uint32_t options = matchOptionBits_;
    int executed = ExecMatch(startOffset, options, ovector, size);
    if (executed < 1)
        return 0;
    const uint32_t compiledBits = GetCompiledOptionBits();
    const bool utf8 = compiledBits & Utf8;
    const bool crLfMode = StepsOverCrLf(compiledBits, options);

    int replacements = 0;
    // Text before startOffset is copied unchanged.
    result.assign(subject_, 0, startOffset);
    size_t position = startOffset;
    // Starts at -1, so an empty match at startOffset is still replaced.
    long long lastEnd = -1;
    while (executed > 0) {
        const size_t start = static_cast<size_t>(ovector[0]);
        const size_t end = static_cast<size_t>(ovector[1]);
        if (start != end || static_cast<long long>(start) != lastEnd) {
            result.append(subject_, position, start - position);
            AppendFormatted(result, ovector);
            position = end;
            ++replacements;
            // Breaking here leaves the rest of the subject to the final append.
            if (count > 0 && --count == 0)
                break;
            lastEnd = static_cast<long long>(end);
            executed = ExecMatch(static_cast<uint32_t>(end), options, ovector, size);
        } else {
            // An empty match right where the previous one ended: step over it.
            if (position >= subject_.size())
                break;
            const size_t step = stepOverEmptyMatch(subject_, position, utf8, crLfMode);
            result.append(subject_, position, step);
            position += step;
            executed = ExecMatch(static_cast<uint32_t>(position), options, ovector, size);
        }
    }
    result.append(subject_, position, std::string::npos);
    return replacements;
}

} // namespace qv
