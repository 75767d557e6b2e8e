/*
 * Tests XInputQuery by driving the TXForm it shows modally through OnModal. Taking the given text
 * returns it unchanged, Cancel returns the empty text without a question, and a blank answer draws
 * an error and keeps the form open. ScopedPrompts fails the test on any prompt it was not told to
 * expect.
 */
#include "support/gui/GuiHarness.h"

#include "framework/gui/InputQuery.h"
#include "framework/gui/XForm.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace qv;
using qvtest::ScopedPrompts;

namespace {

// The query form holds a single line edit, so the first one found is the answer field.
QLineEdit *editOf(QWidget *form)
{
    return form->findChild<QLineEdit *>();
}

} // namespace

TEST(InputQuery, TheGivenTextCanBeTakenAsItStands)
{
    ScopedPrompts prompts; // no question on the way
    std::string title;
    int maxLength = 0;
    auto watch = qvtest::OnModal(qvtest::isA<TXForm>(), [&](QWidget *w) {
        auto *form = static_cast<TXForm *>(w);
        title = form->windowTitle().toStdString();
        maxLength = editOf(form)->maxLength();
        ASSERT_TRUE(form->SaveButton && form->SaveButton->isEnabled());
        form->SaveButton->click();
    });
    // The fourth argument becomes the edit's maxLength, 40 here.
    EXPECT_EQ(XInputQuery("Test e-mail", "Recipient", "bob@example.com", 40, 300), "bob@example.com");
    EXPECT_EQ(title, "Test e-mail");
    EXPECT_EQ(maxLength, 40);
}

TEST(InputQuery, CancellingGivesTheEmptyTextWithoutAQuestion)
{
    ScopedPrompts prompts;
    auto watch = qvtest::OnModal(qvtest::isA<TXForm>(), [](QWidget *w) {
        auto *form = static_cast<TXForm *>(w);
        editOf(form)->setText("typed");
        form->CancelButton->click();
    });
    EXPECT_EQ(XInputQuery("Test e-mail", "Recipient", "bob@example.com", 0, 300), "");
}

TEST(InputQuery, AnEmptyAnswerIsRefusedAndTheBoxStays)
{
    ScopedPrompts prompts;
    prompts.Expect(TMessageKind::Error, "Recipient must be filled.");
    bool stayed = false;
    auto watch = qvtest::OnModal(qvtest::isA<TXForm>(), [&](QWidget *w) {
        auto *form = static_cast<TXForm *>(w);
        // Spaces alone count as empty and are refused like an empty answer.
        editOf(form)->setText("   ");
        form->SaveButton->click();
        stayed = form->isVisible();
        editOf(form)->setText(" alice@example.com ");
        form->SaveButton->click();
    });
    // The surrounding spaces of the second answer are trimmed off in the result.
    EXPECT_EQ(XInputQuery("Test e-mail", "Recipient", "", 0, 300), "alice@example.com");
    EXPECT_TRUE(stayed);
}
