#pragma once

#include "platform/StringList.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// The stored form of one record: the text's CRC-32 (least significant byte
// first) followed by the text of "Name=Value" lines joined by byte 04, the whole
// block enciphered and split into binary values of at most 5000 bytes. Records
// written by earlier runs must stay readable, so none of this may change.
constexpr std::size_t RecordValueSize = 5000;
constexpr char RecordLineSeparator = '\x04';

// Appends one "Name=Value" line to a record text, with byte 04 before it unless
// it is the first line.
void AppendRecordLine(std::string &text, std::string_view name, std::string_view value);
// The lines of a record text as name and value, each line cut at its first "="
// (no "=": the whole line is the name and the value is empty).
std::vector<std::pair<std::string, std::string>> ParseRecordText(std::string_view text);

// CRC frame + encipherment, and back. Decoding gives nothing for a block of
// fewer than 4 bytes or one whose CRC does not match (damaged, foreign, or
// written with other keys).
std::string EncodeRecordBlock(std::string_view text, std::string_view key1, std::string_view key2);
std::optional<std::string> DecodeRecordBlock(std::string_view block, std::string_view key1,
                                             std::string_view key2);

// The block cut into the contents of "data1", "data2", ...: all but the last
// hold exactly 5000 bytes; an empty block gives no pieces.
std::vector<std::string> SplitRecordBlock(std::string_view block);
// "data" + index, from 1, in decimal.
std::string RecordValueName(int index);

// Nested rows (a job's sources and actions inside one value): rows joined by
// byte 03, a row's lines as Name + 01 + Value joined by 02. A row that gives no
// text is left out; a line with an empty value is kept as its name alone.
std::string RowsToString(const std::vector<TStringList> &rows);
// The reverse: every non-empty row text becomes a row (appended to rows), even
// when none of its lines survive; a line without 01 or with an empty value is
// dropped.
void StringToRows(std::string_view text, std::vector<TStringList> &rows);

} // namespace qv
