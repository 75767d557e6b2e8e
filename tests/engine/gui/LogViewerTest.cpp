/*
 * Tests the job log viewer. showLog opens it through ShowLog the way the main window does, and
 * reads its caption, text and caret from within the modal loop. It then closes the viewer with
 * Escape, or rejects it if Escape does not close it. Other tests check the caption for a missing
 * file, that a long log is cut to its last whole lines, the free LogTail function case by case,
 * and that there is one read-only Close button.
 */
#include "engine/gui/LogViewer.h"
#include "support/TestSupport.h"
#include "support/gui/GuiHarness.h"

#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace qv;

namespace {

// What the viewer showed, read while it was open.
struct Shown {
    std::string caption;
    std::string text;
    bool caretAtEnd = false;
    bool closedByEsc = false;
};

// Opens the viewer as the main window does and reads it once it is up.
Shown showLog(const std::string &file, const std::string &jobName)
{
    Shown shown;
    // The callback runs once the viewer is modal, since ShowLog does not return until it closes.
    auto watch = qvtest::OnModal(qvtest::isA<TfrmLog>(), [&](QWidget *w) {
        auto *form = static_cast<TfrmLog *>(w);
        shown.caption = form->windowTitle().toStdString();
        shown.text = form->LogText()->toPlainText().toStdString();
        shown.caretAtEnd = form->LogText()->textCursor().atEnd();
        QTest::keyClick(form->LogText(), Qt::Key_Escape);
        // Escape must close the viewer; if it does not, reject() ends the modal loop so the test
        // does not hang.
        shown.closedByEsc = !form->isVisible();
        if (!shown.closedByEsc)
            form->reject();
    });
    TfrmLog::ShowLog(file, jobName);
    EXPECT_TRUE(shown.closedByEsc);
    return shown;
}

} // namespace

TEST(LogViewer, AMissingLogShowsEmptyWithItsPathInTheCaption)
{
    qvtest::TempDir dir;
    // A file that is never created.
    const std::string file = (dir / "NEVERRANNEVERRAN.log").string();
    const Shown shown = showLog(file, "Modify prices");
    EXPECT_EQ(shown.caption, "Log of job Modify prices [" + file + "]") << "job name and path as they are";
    EXPECT_EQ(shown.text, "");
}

// A long log shows its newest lines, starting with a whole line.
TEST(LogViewer, ALongLogShowsItsEnd)
{
    qvtest::TempDir dir;
    std::string log;
    // Grows the log past 2,000,000 bytes. Each line carries a character that takes two bytes in
    // UTF-8, so a cut made by bytes can fall inside one.
    for (int i = 0; log.size() < 2'000'000; ++i)
        log += "12/12/2026 10:00:00 am line " + std::to_string(i) + " ä\n";
    log += "- - - Job completed - - -\n";
    qvtest::writeFile(dir / "LONG.log", log);
    const Shown shown = showLog((dir / "LONG.log").string(), "Long");
    EXPECT_LE(shown.text.size(), TfrmLog::MaxShown);
    // A whole-line cut drops less than one line, and every line here is well under 100 bytes.
    EXPECT_GT(shown.text.size(), TfrmLog::MaxShown - 100);
    // rfind with position 0 tests whether the text starts with a whole line.
    EXPECT_EQ(shown.text.rfind("12/12/2026 10:00:00 am line ", 0), 0u) << shown.text.substr(0, 40);
    // 26 is the length of the closing line, the log's last.
    EXPECT_EQ(shown.text.substr(shown.text.size() - 26), "- - - Job completed - - -\n");
    EXPECT_TRUE(shown.caretAtEnd);
}

TEST(LogViewer, TailStartsAtALineBreak)
{
    const struct {
        std::string text;
        size_t max;
        std::string tail;
    } cases[] = {
        {"ab\ncd\n", 6, "ab\ncd\n"}, // short enough: whole
        {"ab\ncd\n", 3, "cd\n"},     // the cut falls right after a line break
        {"ab\ncd\n", 4, "cd\n"},     // inside a line: from the next one
        {"abcdef", 3, ""},           // one long line: nothing whole to show
    };
    for (const auto &c : cases)
        EXPECT_EQ(LogTail(c.text, c.max), c.tail) << c.text << " / " << c.max;
}

TEST(LogViewer, OneCloseButton)
{
    // Shown and given one pass of the event loop, so the buttons are set up before they are
    // checked.
    TfrmLog form;
    form.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form.CancelButton);
    EXPECT_EQ(form.CancelButton->text(), "Close");
    EXPECT_FALSE(form.SaveButton);
    EXPECT_TRUE(form.LogText()->isReadOnly());
}
