/*
 * Opens the about box, checks that the first label ends in a space and the program version, and
 * clicks the two link labels, each of which asks the desktop services to open one address, in
 * click order.
 */
#include "engine/gui/AboutBox.h"
#include "framework/values/Version.h"
#include "support/gui/GuiHarness.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace qv;

TEST(AboutBox, ShowsTheVersionAndOpensItsLinks)
{
    TfrmAbout box;
    box.show();
    const std::string first = box.findChild<QLabel *>("lblView1")->text().toStdString();
    EXPECT_EQ(first.substr(first.size() - GetProgramVersionText().size() - 1), " " + GetProgramVersionText());
    for (const char *name : {"lblView4", "lblView5"})
        QTest::mouseClick(box.findChild<QLabel *>(name), Qt::LeftButton);
    EXPECT_EQ(qvtest::desktop().calls,
              (std::vector<qvtest::RecordingDesktopServices::Call>{{"address", "http://www.quorvix.com"},
                                                                  {"address", "http://www.tarnovell.com"}}));
}
