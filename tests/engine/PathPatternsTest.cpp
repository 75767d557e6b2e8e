/*
 * Runs the pattern that PathPattern gives for each path kind over sample paths through RegExMatch,
 * and checks when PathPatternFor drops the pattern.
 */
#include "engine/PathPatterns.h"
#include "regex/Regex.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(PathPatterns, WhatEachKindOfPathAccepts)
{
    struct Case {
        TPathKind kind;
        std::string text;
        bool accepted;
    };
    // Folders take no wildcards and no control characters; the NUL stays in its string because the
    // length is given. Folder-and-mask paths allow * and ? but not the bytes 0x01 or 0x7F. A bare
    // mask allows colons, backslashes, quotes and angle brackets, but no forward slash.
    const Case cases[] = {
        {TPathKind::Folder, "/home/bob/in", true},
        {TPathKind::Folder, "relative/in", true},
        {TPathKind::Folder, "D:\\in", true},
        {TPathKind::Folder, "/in/*", false},
        {TPathKind::Folder, "/in?", false},
        {TPathKind::Folder, "/in\tout", false},
        {TPathKind::Folder, "/in\n", false},
        {TPathKind::Folder, std::string("/in\0x", 5), false},
        {TPathKind::FolderAndFileMask, "/in/*.txt", true},
        {TPathKind::FolderAndFileMask, "*/report?.txt", true},
        {TPathKind::FolderAndFileMask, "D:*", true},
        {TPathKind::FolderAndFileMask, "a\x01.txt", false},
        {TPathKind::FolderAndFileMask, "a.txt\x7F", false},
        {TPathKind::FileMask, "*.txt", true},
        {TPathKind::FileMask, "a:b\\c\"<>.txt", true},
        {TPathKind::FileMask, "in/*.txt", false},
        {TPathKind::FileMask, "/", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RegExMatch(PathPattern(c.kind), c.text, true), c.accepted)
            << static_cast<int>(c.kind) << " " << c.text;
}

TEST(PathPatterns, AConstantLeavesThePathToTheRun)
{
    // A %const_...% reference, in either letter case, gives an empty pattern, which leaves the
    // path unchecked here.
    EXPECT_EQ(PathPatternFor(TPathKind::Folder, "/in/%const_Day%/*"), "");
    EXPECT_EQ(PathPatternFor(TPathKind::FileMask, "%CONST_x%/a"), "");
    EXPECT_EQ(PathPatternFor(TPathKind::FileMask, "%const_%/a"), PathPattern(TPathKind::FileMask))
        << "no name, no constant";
}
