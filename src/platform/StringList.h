#pragma once

#include <any>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// ASCII-only case-insensitive comparison: negative, 0 or positive. Value names,
// field names and keys are ASCII; user texts that need Unicode folding use the
// translation layer's or the typed values' comparisons instead.
int CompareTextAscii(std::string_view a, std::string_view b);
bool SameTextAscii(std::string_view a, std::string_view b);

// An ordered list of text lines, each optionally carrying an object, with the
// "Name=Value" conventions every record, item and file entry of the program uses:
// the name is the text before the first "=", names are found without regard to
// ASCII case, the first line with the name wins, and setting a value to the empty
// text removes the line (an empty value is never stored).
class TStringList {
public:
    static constexpr char NameValueSeparator = '=';

    TStringList() = default;
    TStringList(std::initializer_list<std::string> lines);

    int Count() const { return static_cast<int>(lines_.size()); }
    bool Empty() const { return lines_.empty(); }
    const std::string &operator[](int index) const { return lines_.at(index).text; }
    const std::string &Strings(int index) const { return lines_.at(index).text; }
    void SetStrings(int index, std::string text) { lines_.at(index).text = std::move(text); }

    int Add(std::string text, std::any object = {});
    void Insert(int index, std::string text, std::any object = {});
    void Delete(int index);
    void Clear() { lines_.clear(); }
    // Room for count lines without growing again.
    void Reserve(int count) { lines_.reserve(count); }
    void Exchange(int a, int b);
    void Move(int from, int to);
    void AddStrings(const TStringList &other);

    // The object stored beside a line; an empty std::any when there is none.
    const std::any &Objects(int index) const { return lines_.at(index).object; }
    void SetObject(int index, std::any object) { lines_.at(index).object = std::move(object); }
    template <typename T> const T *ObjectAs(int index) const
    {
        return std::any_cast<T>(&lines_.at(index).object);
    }

    // The first line equal to text (ASCII case-insensitive), or -1.
    int IndexOf(std::string_view text) const;
    // The first line whose name equals name (ASCII case-insensitive), or -1.
    int IndexOfName(std::string_view name) const;

    std::string Names(int index) const;
    std::string ValueFromIndex(int index) const;
    std::string Values(std::string_view name) const;
    // Replaces the value of the first line with that name, or appends
    // "Name=Value"; an empty value removes the line.
    void SetValue(std::string_view name, std::string_view value);

    // Lines joined by CR LF, each line followed by one (the stored text form).
    std::string Text() const;
    // Splits at CR LF, LF or CR; a final line break adds no empty line.
    void SetText(std::string_view text);
    // Lines joined by sep with no trailing separator; the reverse splits at every
    // sep (an empty text gives an empty list).
    std::string Join(std::string_view sep) const;
    void SetJoined(std::string_view text, std::string_view sep);

    // Sorts by line text, ASCII case-insensitive, stable; objects move with lines.
    void Sort();

    bool operator==(const TStringList &other) const;

private:
    struct Line {
        std::string text;
        std::any object;
    };
    std::vector<Line> lines_;
};

} // namespace qv
