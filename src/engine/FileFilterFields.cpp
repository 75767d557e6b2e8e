/*
 * Describes how the file filter dialog shows each filter value and appends the columns of a test
 * run's result list. FilterValueFields runs parallel to FilterValueNames, so entry k must describe
 * the same value as name k, and the two lists must change together.
 */
#include "engine/FileFilterFields.h"

#include "framework/values/TypedValue.h"

namespace qv {

namespace {
// Short aliases keep the table rows compact.
constexpr TFilterSection NameAndSize = TFilterSection::NameAndSize;
constexpr TFilterSection Attributes = TFilterSection::Attributes;
constexpr TFilterSection Dates = TFilterSection::Dates;
} // namespace

// The array type fixes the count at 29. Attribute defaults of -1 ignore the bit, Type "1" defaults
// to a fixed bound, Direction "-1" to the past, and unit "1" to KB in SizeInBytes terms.
const std::array<TFilterValueField, 29> FilterValueFields{{
    {"FilenameEnabled", "0", NameAndSize},
    {"Filename", "", NameAndSize},
    {"FilenameCaseSensitive", "0", NameAndSize},
    {"FilenameRegEx", "0", NameAndSize},
    {"SizeFromEnabled", "0", NameAndSize},
    {"SizeFrom", "", NameAndSize},
    {"SizeFromUnit", "1", NameAndSize},
    {"SizeToEnabled", "0", NameAndSize},
    {"SizeTo", "", NameAndSize},
    {"SizeToUnit", "1", NameAndSize},
    {"AttributesEnabled", "0", Attributes},
    {"AttributeArchive", "-1", Attributes},
    {"AttributeSystem", "-1", Attributes},
    {"AttributeHidden", "-1", Attributes},
    {"AttributeReadonly", "-1", Attributes},
    {"DateFromEnabled", "0", Dates},
    {"DateFromType", "1", Dates},
    // No default: the date picker shows today.
    {"DateFromDate", "", Dates},
    {"DateFromTime", "0", Dates},
    {"DateFromDirection", "-1", Dates},
    {"DateFromDays", "", Dates},
    {"DateFromHours", "", Dates},
    {"DateToEnabled", "0", Dates},
    {"DateToType", "1", Dates},
    {"DateToDate", "", Dates},
    // The last moment of the day, as records have always held it.
    {"DateToTime", "0.999999270832631", Dates},
    {"DateToDirection", "-1", Dates},
    {"DateToDays", "", Dates},
    {"DateToHours", "", Dates},
}};

void AddResultColumns(TStringList &fields, TStringList &captions, bool withFolder, bool withAttributes,
                      bool withDate)
{
    // Each column adds a field and a caption together, so the two lists keep matching indices.
    const auto add = [&](const char *field, TFieldType type, const char *caption, int width) {
        fields.Add(field, type);
        captions.Add(caption, width);
    };
    // The order is fixed as Folder, Name, Size, Date, Attributes, with optional columns left out,
    // so Date comes before Attributes.
    if (withFolder)
        add("Folder", TFieldType::String, "Folder", 160);
    add("Name", TFieldType::String, "Filename", 140);
    // Sizes beyond 2 GB are ordinary.
    add("Size", TFieldType::Largeint, "Size", 80);
    if (withDate)
        add("Date", TFieldType::DateTime, "Date", 120);
    if (withAttributes)
        add("Attributes", TFieldType::String, "Attributes", 190);
}

} // namespace qv
