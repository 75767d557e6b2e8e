#pragma once

#include "platform/StringList.h"

#include <string>

namespace qv {

// Between the parts of a filter summary.
inline constexpr const char *FilterSummarySeparator = ",\r";

// The one-line description of the file filter held in values (names with
// prefix in front), in parts joined by FilterSummarySeparator: the name mask
// (" as case sensitive regular expression" as its flags say), the size bounds
// (">=10KB and <=2MB"), the attribute wishes ("Archive and non-Hidden") when
// useAttributes, and the date bounds (">=" a date and time, or "<=last 7 days
// and 0 hours") when useDate. Parts with nothing to say are left out. A fixed
// date bound whose values are no number shows their text as stored, so that
// a damaged filter can still be shown and mended.
std::string DescribeFileFilter(const TStringList &values, bool useAttributes, bool useDate,
                               const std::string &prefix = "");

// The summary on one line: every separator becomes ", ".
std::string FilterSummaryCaption(const std::string &summary);

} // namespace qv
