#pragma once

#include "platform/StringList.h"

#include <array>

namespace qv {

// Which part of the file filter dialog shows a filter value: the name and size
// parts are always there, the attribute and date parts only for callers that
// test attributes and dates.
enum class TFilterSection { NameAndSize, Attributes, Dates };

// How the file filter dialog shows one filter value: the field its control is
// bound to (the control's name is "_col_" + Field, which is not the value's
// name by any one rule: SizeFrom is FilterFileSizeFrom, DateToDate is
// FilterFileDateToDay), the text a missing or empty value shows, and the part
// of the dialog it lies in.
struct TFilterValueField {
    const char *Field;
    const char *Default;
    TFilterSection Section;
};

// Entry k describes FilterValueNames[k] (engine/JobItems.h).
extern const std::array<TFilterValueField, 29> FilterValueFields;

// The columns of a list of the files a test run found: Folder (when
// withFolder), Name, Size, Date (when withDate) and Attributes (when
// withAttributes) are appended to fields, each carrying its TFieldType; their
// captions go to captions, each carrying its width in pixels (int).
void AddResultColumns(TStringList &fields, TStringList &captions, bool withFolder, bool withAttributes,
                      bool withDate);

} // namespace qv
