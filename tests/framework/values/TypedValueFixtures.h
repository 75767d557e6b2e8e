#pragma once

#include "framework/values/FormatSettings.h"
#include "framework/values/TypedValueDateTime.h"

// Format settings of a few kinds of locale, fixed so tests do not depend on
// the machine's locale.
namespace typedfixtures {

inline const qv::TFormatSettings &English()
{
    static const auto s = qv::MakeFormatSettings("M/d/yyyy", "h:mm:ss tt", ",.", "AM", "PM");
    return s;
}

inline const qv::TFormatSettings &Hungarian()
{
    static const auto s = qv::MakeFormatSettings("yyyy.MM.dd.", "H:mm:ss", " ,", "de.", "du.");
    return s;
}

// Literal separators in the format, "." grouping and "," decimals.
inline const qv::TFormatSettings &German()
{
    static const auto s = qv::MakeFormatSettings("dd.MM.yyyy", "HH:mm:ss", ".,", "", "");
    return s;
}

// Formats without any separator.
inline const qv::TFormatSettings &Compact()
{
    static const auto s = qv::MakeFormatSettings("yyyyMMdd", "HHmmss", ",.", "", "");
    return s;
}

inline qv::TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    qv::TDateTime date = 0, time = 0;
    qv::TryEncodeDate(y, mo, d, date);
    qv::TryEncodeTime(h, mi, s, ms, time);
    return qv::CombineDateTime(date, time);
}

} // namespace typedfixtures
