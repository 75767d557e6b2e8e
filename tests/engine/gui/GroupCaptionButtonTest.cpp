#include "engine/gui/GroupCaptionButton.h"
#include "support/gui/GuiHarness.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

using namespace qv;

namespace {

// Columns of image that hold a drawn pixel within rows: not the background,
// which the top right corner shows.
std::vector<bool> inkedColumns(const QImage &image, int top, int bottom)
{
    const QColor background = image.pixelColor(image.width() - 1, 0);
    std::vector<bool> inked(image.width(), false);
    for (int x = 0; x < image.width(); ++x)
        for (int y = std::max(0, top); y <= std::min(bottom, image.height() - 1); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue()) > 120)
                inked[x] = true;
        }
    return inked;
}

// The blank columns between the box the button draws (starting at column
// from) and the first letter after it, as the user sees them; -1 when either
// is missing.
int gapAfterBox(const QImage &image, int from, int top, int bottom)
{
    const std::vector<bool> inked = inkedColumns(image, top, bottom);
    int x = from;
    while (x < int(inked.size()) && !inked[x])
        ++x;
    while (x < int(inked.size()) && inked[x])
        ++x;
    const int boxEnd = x;
    while (x < int(inked.size()) && !inked[x])
        ++x;
    return x < int(inked.size()) && boxEnd < int(inked.size()) ? x - boxEnd : -1;
}

} // namespace

TEST(GroupCaptionButton, TheBoxKeepsTheGapEveryOtherButtonHasBeforeItsText)
{
    const struct {
        const char *name;
        std::function<QAbstractButton *(const QString &)> make;
        int pointSize; // 0: the default font; else set once the button is placed
    } cases[] = {
        {"check box", [](const QString &text) { return new QCheckBox(text); }, 0},
        {"radio button", [](const QString &text) { return new QRadioButton(text); }, 0},
        {"check box, larger font", [](const QString &text) { return new QCheckBox(text); }, 20},
    };
    for (const auto &c : cases) {
        QFont font;
        if (c.pointSize)
            font.setPointSize(c.pointSize);

        // The gap of a plain button with the same text.
        std::unique_ptr<QAbstractButton> plain(c.make("Schedule"));
        plain->setFont(font);
        plain->adjustSize();
        const int expected = gapAfterBox(plain->grab().toImage(), 0, 0, plain->height() - 1);
        ASSERT_GT(expected, 0) << c.name;

        QGroupBox group("      Schedule");
        QAbstractButton *onCaption = c.make("");
        PlaceOnGroupCaption(&group, onCaption, "_col_Schedule");
        group.setFont(font); // as a form's font is applied when it is first shown
        group.resize(400, 120);
        group.show();
        const QRect box = onCaption->geometry();
        const int gap = gapAfterBox(group.grab().toImage(), box.left(), box.top(), box.bottom());
        EXPECT_NEAR(gap, expected, 1) << c.name;
    }
}
