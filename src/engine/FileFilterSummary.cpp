/*
 * Builds a human-readable summary of a stored file filter from the name, size, attribute and date
 * settings kept in a string list. A FilterReader puts the optional prefix in front of each setting
 * name. Each part builder turns its settings into text, or into an empty string when its setting
 * is off. DescribeFileFilter joins the parts, and FilterSummaryCaption turns the joined summary
 * into a single line.
 */
#include "engine/FileFilterSummary.h"

#include "engine/ItemDisplayValues.h"
#include "framework/text/StringUtils.h"
#include "framework/values/TypedValue.h"

#include <array>

namespace qv {

namespace {

// Reads the values of one filter, prefix and all.
class FilterReader {
public:
    FilterReader(const TStringList &values, const std::string &prefix) : values_(values), prefix_(prefix) {}
    // Looks up prefix + name, so every setting name below is relative to the prefix given to
    // DescribeFileFilter.
    std::string operator()(const std::string &name) const { return values_.Values(prefix_ + name); }
    bool On(const std::string &name) const { return (*this)(name) == "1"; }

private:
    // Only references are held, so a reader must not outlive the list or the prefix string it was
    // built from.
    const TStringList &values_;
    const std::string &prefix_;
};

std::string namePart(const FilterReader &value)
{
    if (!value.On("FilterFilenameEnabled"))
        return {};
    std::string how;
    if (value.On("FilterFilenameCaseSensitive"))
        how = "case sensitive";
    // With both flags on, the space join gives "case sensitive regular expression".
    if (value.On("FilterFilenameRegex"))
        AppendWithSeparator(how, "regular expression", " ");
    std::string text = value("FilterFilename");
    if (!how.empty())
        text += " as " + how;
    return text;
}

std::string unitName(const std::string &unit)
{
    // The unit is stored as its position in this table: "2" yields "MB". Any other text yields no
    // unit at all, so the bare number is shown.
    static const std::array<const char *, 4> names{"B", "KB", "MB", "GB"};
    for (size_t k = 0; k < names.size(); ++k)
        if (unit == std::to_string(k))
            return names[k];
    return {};
}

std::string sizePart(const FilterReader &value)
{
    std::string text;
    if (value.On("FilterFileSizeFromEnabled"))
        text = ">=" + value("FilterFileSizeFrom") + unitName(value("FilterFileSizeFromUnit"));
    if (value.On("FilterFileSizeToEnabled"))
        AppendWithSeparator(text, "<=" + value("FilterFileSizeTo") + unitName(value("FilterFileSizeToUnit")),
                            " and ");
    return text;
}

std::string attributePart(const FilterReader &value)
{
    if (!value.On("FilterFileAttributesEnabled"))
        return {};
    std::string text;
    for (const char *name : {"Archive", "System", "Hidden", "Readonly"}) {
        const std::string wanted = value(std::string("FilterFileAttribute") + name);
        // A stored "-1" means the attribute is not tested, and "1" means it must be set. Any other
        // value is shown with "non-" in front.
        if (wanted != "-1")
            AppendWithSeparator(text, (wanted == "1" ? "" : "non-") + std::string(name), " and ");
    }
    return text;
}

// A fixed bound: the day and the time of day added up, as the filter test
// does (an empty one adds nothing).
std::string fixedBoundText(const std::string &day, const std::string &time)
{
    try {
        // Day "45000" with time "0.5" gives 45000.5. An empty day or time counts as 0.
        const TDateTime moment = (day.empty() ? 0 : StrDotToFloat(day)) + (time.empty() ? 0 : StrDotToFloat(time));
        if (std::string text = DayNumberText(moment); !text.empty())
            return text;
    } catch (const EConvertError &) {
    }
    // Reached on a conversion error or when no date text comes back: the stored day and time are
    // shown joined by a space.
    std::string raw = day;
    AppendWithSeparator(raw, time, " ");
    return raw;
}

std::string dateBoundText(const FilterReader &value, const std::string &bound, const std::string &dayName)
{
    const std::string prefix = "FilterFileDate" + bound;
    // Type "1" is a fixed moment. Any other type is relative to now.
    if (value(prefix + "Type") == "1")
        return fixedBoundText(value(prefix + dayName), value(prefix + "Time"));
    const auto orZero = [](const std::string &text) { return text.empty() ? std::string("0") : text; };
    // Direction "-1" with Days "7" and Hours empty gives "last 7 days and 0 hours". Any other
    // direction reads "next".
    return std::string(value(prefix + "Direction") == "-1" ? "last" : "next") + " " + orZero(value(prefix + "Days")) +
           " days and " + orZero(value(prefix + "Hours")) + " hours";
}

std::string datePart(const FilterReader &value)
{
    std::string text;
    if (value.On("FilterFileDateFromEnabled"))
        text = ">=" + dateBoundText(value, "From", "Date");
    if (value.On("FilterFileDateToEnabled"))
        AppendWithSeparator(text, "<=" + dateBoundText(value, "To", "Day"), " and ");
    return text;
}

} // namespace

std::string DescribeFileFilter(const TStringList &values, bool useAttributes, bool useDate, const std::string &prefix)
{
    const FilterReader value(values, prefix);
    std::string summary;
    // A part that is not asked for is passed as "", so it drops out like any part with nothing to
    // say.
    for (const std::string &part : {namePart(value), sizePart(value), useAttributes ? attributePart(value) : "",
                                    useDate ? datePart(value) : ""})
        AppendWithSeparator(summary, part, FilterSummarySeparator);
    return summary;
}

std::string FilterSummaryCaption(const std::string &summary)
{
    int count = 0;
    return ReplaceText(summary, FilterSummarySeparator, ", ", true, count);
}

} // namespace qv
