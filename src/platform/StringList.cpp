/*
 * Implements the ASCII case-insensitive comparison and the Name=Value line list, whose lines are
 * text/object pairs in one vector. The name lookups (IndexOfName, Names, ValueFromIndex, Values,
 * SetValue) split each line at its first separator the same way. Text and SetText convert to and
 * from CR LF text, and Join and SetJoined to and from any separator.
 */
#include "platform/StringList.h"

#include <algorithm>
#include <stdexcept>

namespace qv {

namespace {

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

int CompareTextAscii(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // The lowered bytes compare as unsigned char, so a byte above 0x7F sorts after every ASCII
        // letter.
        const unsigned char ca = lowerAscii(a[i]), cb = lowerAscii(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When one text is a prefix of the other, the shorter sorts first: "ab" against "abc" gives
    // -1.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameTextAscii(std::string_view a, std::string_view b)
{
    // The size check settles texts of different lengths before the loop runs.
    return a.size() == b.size() && CompareTextAscii(a, b) == 0;
}

TStringList::TStringList(std::initializer_list<std::string> lines)
{
    for (const std::string &line : lines)
        Add(line);
}

int TStringList::Add(std::string text, std::any object)
{
    lines_.emplace_back(std::move(text), std::move(object));
    // The new line is always the last, so its index is Count() - 1.
    return Count() - 1;
}

void TStringList::Insert(int index, std::string text, std::any object)
{
    // Count() itself is a valid index: inserting there appends.
    if (index < 0 || index > Count())
        throw std::out_of_range("TStringList::Insert: index out of range");
    lines_.insert(lines_.begin() + index, Line{std::move(text), std::move(object)});
}

void TStringList::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("TStringList::Delete: index out of range");
    lines_.erase(lines_.begin() + index);
}

void TStringList::Exchange(int a, int b)
{
    // at() throws out_of_range for a bad index before anything is swapped.
    std::swap(lines_.at(a), lines_.at(b));
}

void TStringList::Move(int from, int to)
{
    if (from == to)
        return;
    Line line = std::move(lines_.at(from));
    lines_.erase(lines_.begin() + from);
    // to is checked against the count after the removal, so it is a position in the final list:
    // with 5 lines, Move(0, 4) makes the first line the last.
    if (to < 0 || to > Count())
        throw std::out_of_range("TStringList::Move: index out of range");
    lines_.insert(lines_.begin() + to, std::move(line));
}

void TStringList::AddStrings(const TStringList &other)
{
    // Texts and objects of other are appended in their order.
    lines_.insert(lines_.end(), other.lines_.begin(), other.lines_.end());
}

int TStringList::IndexOf(std::string_view text) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameTextAscii(lines_[i].text, text))
            return i;
    return -1;
}

int TStringList::IndexOfName(std::string_view name) const
{
    for (int i = 0; i < Count(); ++i) {
        const std::string &text = lines_[i].text;
        // Only the first "=" separates, so "a=b=c" has the name "a" and the value "b=c"; a line
        // without "=" never matches.
        const size_t sep = text.find(NameValueSeparator);
        if (sep != std::string::npos && SameTextAscii(std::string_view(text).substr(0, sep), name))
            return i;
    }
    return -1;
}

std::string TStringList::Names(int index) const
{
    const std::string &text = lines_.at(index).text;
    const size_t sep = text.find(NameValueSeparator);
    // A line without a separator has an empty name and an empty value.
    return sep == std::string::npos ? std::string() : text.substr(0, sep);
}

std::string TStringList::ValueFromIndex(int index) const
{
    const std::string &text = lines_.at(index).text;
    const size_t sep = text.find(NameValueSeparator);
    return sep == std::string::npos ? std::string() : text.substr(sep + 1);
}

std::string TStringList::Values(std::string_view name) const
{
    const int index = IndexOfName(name);
    return index < 0 ? std::string() : ValueFromIndex(index);
}

void TStringList::SetValue(std::string_view name, std::string_view value)
{
    const int index = IndexOfName(name);
    // Only the first line with the name is removed; later lines with the same name stay.
    if (value.empty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    // The name is stored as passed, so SetValue("Key", "x") over "key=old" leaves "Key=x".
    std::string line = std::string(name) + NameValueSeparator + std::string(value);
    if (index >= 0)
        lines_[index].text = std::move(line);
    else
        Add(std::move(line));
}

std::string TStringList::Text() const
{
    std::string result;
    for (const Line &line : lines_) {
        result += line.text;
        // The last line gets its CR LF too; an empty list gives an empty text.
        result += "\r\n";
    }
    return result;
}

void TStringList::SetText(std::string_view text)
{
    lines_.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            Add(std::string(text.substr(start)));
            break;
        }
        Add(std::string(text.substr(start, end - start)));
        // CR LF counts as one break and a lone CR or LF as one each: "a\r\r\nb" gives "a", "",
        // "b". The loop ends when start reaches the end, so a final break adds no line.
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
}

std::string TStringList::Join(std::string_view sep) const
{
    std::string result;
    for (int i = 0; i < Count(); ++i) {
        if (i > 0)
            result += sep;
        result += lines_[i].text;
    }
    return result;
}

void TStringList::SetJoined(std::string_view text, std::string_view sep)
{
    lines_.clear();
    if (text.empty())
        return;
    // An empty separator would be found at every position, so the whole text stays one line.
    if (sep.empty()) {
        Add(std::string(text));
        return;
    }
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(sep, start);
        if (end == std::string_view::npos) {
            Add(std::string(text.substr(start)));
            return;
        }
        Add(std::string(text.substr(start, end - start)));
        // Empty pieces are kept: "a,,b" split at "," gives "a", "", "b", and "a," gives "a", "".
        start = end + sep.size();
    }
}

void TStringList::Sort()
{
    // Stable, so lines that differ only in case keep their existing order.
    std::stable_sort(lines_.begin(), lines_.end(),
                     [](const Line &a, const Line &b) { return CompareTextAscii(a.text, b.text) < 0; });
}

bool TStringList::operator==(const TStringList &other) const
{
    // Only texts are compared; objects are ignored, and lists of different lengths differ.
    return std::equal(lines_.begin(), lines_.end(), other.lines_.begin(), other.lines_.end(),
                      [](const Line &a, const Line &b) { return a.text == b.text; });
}

} // namespace qv
