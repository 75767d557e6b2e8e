/*
 * Tests the Qt message-box service behind ConfirmMessage, ShowErrorMessage and ShowMessageDialog,
 * and the harness that scripts prompts for the other tests. The fixture installs a TMessageService
 * through SetPrompts for each test, then restores the previous prompts and English when the test
 * ends. Each box test arms OnModal with a callback that inspects the open QMessageBox and then
 * closes it with a click or a key. This is needed because the call under test runs the box's own
 * modal loop and returns only after the box is closed. The harness tests check that unexpected or
 * missing boxes and modal windows are reported as nonfatal failures, and that desktop services are
 * recorded rather than performed.
 */
#include "framework/gui/GuardedApplication.h"
#include "framework/gui/MessageService.h"
#include "framework/text/Translation.h"
#include "platform/Exception.h"
#include "support/gui/GuiHarness.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace qv;
using qvtest::OnModal;

namespace {

// The real service, with the test main's scripted one out of the way.
class MessageServiceTest : public ::testing::Test {
protected:
    // previous_ takes what SetPrompts returns when the real service is installed, and the
    // destructor hands that back, so the scripted prompts of other tests are in place again
    // afterwards.
    MessageServiceTest() : previous_(SetPrompts(&service)) {}
    ~MessageServiceTest() override
    {
        SetPrompts(previous_);
        // A test may switch the language, so English is reset here for the captions that later
        // tests compare.
        SetCurrentLanguage("en");
    }

    TMessageService service;

private:
    TUserPrompts *previous_;
};

// Sorting makes the comparison independent of the order in which the box lays out its buttons.
QStringList buttonTexts(QMessageBox *box)
{
    QStringList texts;
    for (QAbstractButton *button : box->buttons())
        texts << button->text();
    texts.sort();
    return texts;
}

// The text must match exactly, ampersand mnemonic included. It returns null when no button
// matches, and callers click the result without checking.
QAbstractButton *buttonWithText(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

TEST_F(MessageServiceTest, BodyIsShownAsComposedWhileTitleAndButtonsAreTranslated)
{
    // Hungarian, so that a translated title and translated buttons differ visibly from the English
    // source while the body must not change.
    SetCurrentLanguage("hu");
    QString title, body;
    QStringList buttons;
    auto watch = OnModal(qvtest::isA<QMessageBox>(), [&](QWidget *w) {
        auto *box = static_cast<QMessageBox *>(w);
        title = box->windowTitle();
        body = box->text();
        buttons = buttonTexts(box);
        // Closing with this button is what makes ConfirmMessage return ModalNo below.
        buttonWithText(box, "&Nem")->click();
    });
    // A job named "Modify prices": the word is in the Hungarian table, yet the
    // user's name must come back untouched.
    EXPECT_EQ(ConfirmMessage("Running job Modify prices", ButtonCancel), ModalNo);
    EXPECT_TRUE(watch->handled());
    EXPECT_EQ(body.toStdString(), "Running job Modify prices");
    EXPECT_EQ(title.toStdString(), "Megerősítés");
    // With ButtonCancel, ConfirmMessage shows three buttons: the two answers and Cancel, compared
    // here in sorted order.
    EXPECT_EQ(buttons, (QStringList{"&Igen", "&Nem", "Mégse"}));
}

// An opener's line of one character, already cut to 500 with "...", is
// wrapped inside the box, which stays on the screen: the "..." shows.
TEST_F(MessageServiceTest, ALineWithNoPlaceToBreakIsWrappedInsideTheBox)
{
    // 500 characters with no space give the label no natural place to break, so only added break
    // points can wrap it.
    const std::string text = "Error viewing file /in/c.txt: " + std::string(500, 'E') + "...";
    bool fits = false, inside = false;
    QString shown;
    auto watch = OnModal(qvtest::isA<QMessageBox>(), [&](QWidget *w) {
        auto *box = static_cast<QMessageBox *>(w);
        const auto *label = box->findChild<QLabel *>("qt_msgbox_label");
        ASSERT_TRUE(label);
        shown = label->text();
        // Both must hold: the box's frame lies within the screen's available area, and the label's
        // rectangle, mapped into box coordinates, lies within the box.
        inside = box->screen()->availableGeometry().contains(box->frameGeometry()) &&
                 box->rect().contains(QRect(label->mapTo(box, QPoint(0, 0)), label->size()));
        // The text needs no more width than the label has, nor more height.
        fits = label->minimumSizeHint().width() <= label->width() &&
               label->heightForWidth(label->width()) <= label->height();
        // The first button closes the box so that ShowErrorMessage returns.
        box->buttons().front()->click();
    });
    ShowErrorMessage(text);
    ASSERT_TRUE(watch->handled());
    EXPECT_TRUE(inside);
    EXPECT_TRUE(fits);
    // Removing U+200B, the zero-width space, must give back exactly the composed text; anything
    // else in the label is a change.
    EXPECT_EQ(shown.remove(QChar(0x200B)).toStdString(), text) << "nothing but places to break is added";
}

// A long path copied from an error box must still name the file: the places
// to break that the box added are not copied, a zero-width space the caller
// wrote is.
TEST_F(MessageServiceTest, WhatIsCopiedFromTheBoxIsTheMessageAsComposed)
{
    const QChar mark(0x200B);
    // The caller puts its own zero-width space inside the path; this one has to survive copying,
    // unlike the ones the box inserts.
    const QString path = "/srv/exports/" + QString(90, 'x') + mark + "/report.csv";
    const QString text = "Cannot open " + path;
    QString copiedFromBox, copiedFromLabel;
    auto watch = OnModal(qvtest::isA<QMessageBox>(), [&](QWidget *w) {
        auto *box = static_cast<QMessageBox *>(w);
        ASSERT_TRUE(qvtest::showActive(*box));
        QClipboard *clipboard = QGuiApplication::clipboard();
        // The clipboard is cleared before each copy, so old content cannot pass as copied text.
        clipboard->clear();
        // Ctrl+C on the focused widget, with nothing selected, must copy the whole message as
        // composed.
        QTest::keyClick(box->focusWidget(), Qt::Key_C, Qt::ControlModifier);
        copiedFromBox = clipboard->text();

        // The user drags across the label's text, then copies.
        auto *label = box->findChild<QLabel *>("qt_msgbox_label");
        ASSERT_TRUE(label);
        clipboard->clear();
        // A drag from near the top left to near the bottom right selects the label's visible text
        // the way a user would.
        QTest::mousePress(label, Qt::LeftButton, {}, QPoint(2, 2));
        QTest::mouseMove(label, QPoint(label->width() - 2, label->height() - 2));
        QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(label->width() - 2, label->height() - 2));
        QTest::keyClick(box->focusWidget(), Qt::Key_C, Qt::ControlModifier);
        copiedFromLabel = clipboard->text();
        box->buttons().front()->click();
    });
    ShowErrorMessage(text.toStdString());
    ASSERT_TRUE(watch->handled());
    EXPECT_EQ(copiedFromBox.toStdString(), text.toStdString());
    // The label copy may contain at most the caller's single mark; any more would come from break
    // points the box inserted.
    EXPECT_LE(copiedFromLabel.count(mark), 1) << copiedFromLabel.toStdString();
}

TEST_F(MessageServiceTest, EscapeGivesTheClosingButtonsResult)
{
    struct Case {
        TMessageButtons buttons;
        int expected;
    };
    // Escape gives the result of the closing button. For Yes/No/Cancel that is Cancel; for Yes/No
    // it is No; for Ok, Ok; for Abort/Retry/Ignore, Abort. A mask of 0 still yields ModalOk.
    for (const Case &c : {Case{ButtonYes | ButtonNo | ButtonCancel, ModalCancel}, Case{ButtonYes | ButtonNo, ModalNo},
                          Case{ButtonOk, ModalOk}, Case{ButtonAbort | ButtonRetry | ButtonIgnore, ModalAbort},
                          Case{0, ModalOk}}) {
        auto watch = OnModal(qvtest::isA<QMessageBox>(), [](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
        // The button mask is streamed so that a failure names the case that failed.
        EXPECT_EQ(ShowMessageDialog("text", TMessageKind::Warning, c.buttons), c.expected) << c.buttons;
        EXPECT_TRUE(watch->handled());
    }
}

TEST_F(MessageServiceTest, ButtonsGiveTheirModalResults)
{
    struct Case {
        const char *caption;
        int expected;
    };
    // Captions carry the ampersand mnemonic exactly as the box's buttons hold them.
    for (const Case &c : {Case{"&Abort", ModalAbort}, Case{"&Retry", ModalRetry}, Case{"&Ignore", ModalIgnore}}) {
        auto watch = OnModal(qvtest::isA<QMessageBox>(),
                             [&](QWidget *w) { buttonWithText(static_cast<QMessageBox *>(w), c.caption)->click(); });
        EXPECT_EQ(ShowMessageDialog("text", TMessageKind::Error, ButtonAbort | ButtonRetry | ButtonIgnore), c.expected);
    }
}

TEST_F(MessageServiceTest, BoxIsCentredOnTheScreenWithTheKindsTitle)
{
    QPoint offset;
    QString title;
    auto watch = OnModal(qvtest::isA<QMessageBox>(), [&](QWidget *w) {
        // Offset of the frame's centre from the centre of the primary screen's available area; up
        // to 40 pixels of Manhattan length are accepted.
        offset = w->frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
        title = w->windowTitle();
        // Return triggers the default button and closes the box.
        QTest::keyClick(w, Qt::Key_Return);
    });
    ShowErrorMessage("Something failed");
    EXPECT_LE(offset.manhattanLength(), 40) << offset.x() << "," << offset.y();
    EXPECT_EQ(title.toStdString(), "Error");
}

TEST(GuardedHandlers, AnExceptionFromAnEventHandlerEndsInTheErrorBox)
{
    // ScopedPrompts takes the place of the service, so only the expected error box may appear.
    qvtest::ScopedPrompts prompts;
    prompts.Expect(TMessageKind::Error, "Cannot open the job");
    QPushButton button("Run");
    // The exception escapes a signal handler. The test expects the guarded application to catch it
    // and show its message as an error box, not end the program.
    QObject::connect(&button, &QPushButton::clicked, [] { throw qv::Exception("Cannot open the job"); });
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(prompts.Done());

    prompts.Expect(TMessageKind::Error, "late");
    // A standard exception from a timer callback must also reach the box, with its what() text.
    QTimer::singleShot(0, [] { throw std::runtime_error("late"); });
    // The wait runs the event loop, so the zero-delay timer fires within it.
    QTest::qWait(20);
    EXPECT_TRUE(prompts.Done());
}

TEST(Harness, AnUnexpectedBoxFailsTheTest)
{
    // Outside a ScopedPrompts no box is expected, so any box is reported as unexpected.
    EXPECT_NONFATAL_FAILURE(ShowErrorMessage("nobody expects this"), "unexpected error box");
    qvtest::ScopedPrompts prompts;
    prompts.Expect(TMessageKind::Warning, "exact text");
    // The text matches but the kind does not: an error box arrives where a warning is expected.
    EXPECT_NONFATAL_FAILURE(ShowErrorMessage("exact text"), "expected warning box");
}

TEST(Harness, AModalWindowThatNeverComesFailsAtTheDeadline)
{
    const auto waitInVain = [] {
        // A 30 ms deadline expires during the 200 ms wait while no box opens.
        auto watch = OnModal(qvtest::isA<QMessageBox>(), [](QWidget *) {}, std::chrono::milliseconds(30));
        QTest::qWait(200);
    };
    EXPECT_NONFATAL_FAILURE(waitInVain(), "no matching modal window");
    // The watch is destroyed at once with no box shown, which reports that the window never
    // opened.
    const auto neverOpened = [] { auto watch = OnModal(qvtest::isA<QMessageBox>(), [](QWidget *) {}); };
    EXPECT_NONFATAL_FAILURE(neverOpened(), "never opened");
}

TEST(Harness, DesktopServicesAreRecordedNotOpened)
{
    std::vector<std::string> failures;
    const auto failed = [&](const std::string &reason) { failures.push_back(reason); };
    // Both calls go to the recording services; the failure callback must not be called.
    DesktopServices().OpenAddress("https://example.org/help/12.html", failed);
    DesktopServices().OpenFile("/tmp/ABCDEFGHIJKLMNOP.log", failed);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(qvtest::desktop().calls,
              (std::vector<qvtest::RecordingDesktopServices::Call>{{"address", "https://example.org/help/12.html"},
                                                                    {"file", "/tmp/ABCDEFGHIJKLMNOP.log"}}));
}
