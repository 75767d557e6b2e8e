/*
 * Tests TXForm behaviour on a minimal form. It covers the button bar built at show, with its
 * place, order, size and default button as ButtonBarLayout, the captions and EnterAsTab decide. It
 * also covers buttons tied to a list's selection, SetEnabledCascade, ViewMode, Enter as Tab, and
 * translation of every caption kind while Hungarian is the current language. PlainForm gives each
 * test one line edit in a vertical layout, and tabChain reads the Tab order. Settings are changed
 * before show() and checked after it, since the bar and the translation depend on them there.
 */
#include "framework/gui/ComponentTranslation.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ListViewModel.h"
#include "framework/gui/ValueListEditor.h"
#include "framework/gui/XForm.h"
#include "framework/text/Translation.h"
#include "support/gui/GuiHarness.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace qv;

namespace {

// One QLineEdit named with the _col_ prefix, like the bound label in the translation test whose
// text is kept as it is.
class PlainForm : public TXForm {
public:
    PlainForm()
    {
        auto *layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        edit->setObjectName("_col_Name");
        layout->addWidget(edit);
    }

    QLineEdit *edit;
};

// Collects the first count widgets reachable with Tab, starting at from and following the focus
// chain.
std::vector<QWidget *> tabChain(QWidget *from, int count)
{
    std::vector<QWidget *> chain;
    for (QWidget *w = from; static_cast<int>(chain.size()) < count; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            chain.push_back(w);
    return chain;
}

} // namespace

TEST(ButtonBar, ARowAlongTheBottomWithCancelAtTheRightEdge)
{
    PlainForm form;
    // Passing false puts Test on the left of the bar, as the LeftBarControls count of 1 below
    // shows, while Save and Cancel go on the right.
    QPushButton *test = form.AddButton("Test", false);
    form.show();
    // Lets the layout settle before any geometry is read.
    QCoreApplication::processEvents();
    ASSERT_TRUE(form.ButtonBar && form.SaveButton && form.CancelButton);
    const QRect bar = form.ButtonBar->geometry();
    // An 8-pixel margin: right() and bottom() are inclusive, so width() - 9 leaves 8 pixels. For
    // example, a width of 400 gives a right edge of 391.
    EXPECT_EQ(bar.left(), 8);
    EXPECT_EQ(bar.right(), form.width() - 9);
    EXPECT_EQ(bar.bottom(), form.height() - 9);
    EXPECT_GE(bar.top(), form.edit->geometry().bottom()) << "the window's own controls keep clear of the bar";
    const int testX = test->mapTo(&form, QPoint()).x();
    const int saveX = form.SaveButton->mapTo(&form, QPoint()).x();
    const int cancelX = form.CancelButton->mapTo(&form, QPoint()).x();
    EXPECT_LT(testX, saveX);
    EXPECT_LT(saveX, cancelX);
    // Cancel ends 8 pixels inside the bar's right edge, and the +1 turns the inclusive right()
    // into an end coordinate.
    EXPECT_EQ(cancelX + form.CancelButton->width(), bar.right() - 8 + 1);
    for (QPushButton *button : {test, form.SaveButton.data(), form.CancelButton.data()}) {
        // Every bar button is at least 75 by 25 pixels.
        EXPECT_GE(button->width(), 75);
        EXPECT_GE(button->height(), 25);
        EXPECT_EQ(button->size(), form.SaveButton->size()) << "one size for every bar control";
    }
    EXPECT_TRUE(form.SaveButton->isDefault());
    // Tab moves left to right along the bar.
    EXPECT_EQ(tabChain(test, 3), std::vector<QWidget *>({test, form.SaveButton, form.CancelButton}));
    EXPECT_EQ(form.LeftBarControls.size(), 1u);
    EXPECT_EQ(form.RightBarControls.size(), 2u);
}

TEST(ButtonBar, AColumnOnTheRightWithCancelLowest)
{
    PlainForm form;
    // 2 puts the bar in a column on the right, beside the form's own controls.
    form.ButtonBarLayout = 2;
    // With EnterAsTab, Save is no longer the default button.
    form.EnterAsTab = true;
    form.show();
    QCoreApplication::processEvents();
    const QRect bar = form.ButtonBar->geometry();
    EXPECT_EQ(bar.top(), 8);
    EXPECT_EQ(bar.right(), form.width() - 9);
    EXPECT_EQ(bar.bottom(), form.height() - 9);
    EXPECT_GE(bar.left(), form.edit->geometry().right());
    EXPECT_LT(form.SaveButton->mapTo(&form, QPoint()).y(), form.CancelButton->mapTo(&form, QPoint()).y());
    // Cancel sits lowest, 8 pixels above the bar's bottom edge.
    EXPECT_EQ(form.CancelButton->mapTo(&form, QPoint()).y() + form.CancelButton->height(), bar.bottom() - 8 + 1);
    EXPECT_FALSE(form.SaveButton->isDefault()) << "Enter moves on instead";
}

TEST(ButtonBar, LayoutZeroBuildsNoBarButStillMakesAddedButtons)
{
    PlainForm form;
    // 0 builds no bar, no Save and no Cancel, yet AddButton still makes its button as a child of
    // the form and lists it on neither side.
    form.ButtonBarLayout = 0;
    QPushButton *test = form.AddButton("Test", true);
    form.show();
    EXPECT_FALSE(form.ButtonBar);
    EXPECT_FALSE(form.SaveButton);
    EXPECT_FALSE(form.CancelButton);
    EXPECT_EQ(test->parentWidget(), &form);
    EXPECT_TRUE(form.RightBarControls.empty());
}

TEST(ButtonBar, EmptyCaptionsMeanNoSuchButton)
{
    PlainForm form;
    // An empty SaveCaption drops the Save button, and a set CancelCaption becomes Cancel's text.
    form.SaveCaption.clear();
    form.CancelCaption = "Close";
    form.show();
    EXPECT_FALSE(form.SaveButton);
    ASSERT_TRUE(form.CancelButton);
    EXPECT_EQ(form.CancelButton->text(), "Close");
}

TEST(ButtonBar, AButtonTiedToAListFollowsItsState)
{
    PlainForm form;
    auto *view = new QTreeView(&form);
    TListViewLong *list = TListViewLong::Get(view, true);
    list->Model()->SetColumnCaptions({"Name"});
    std::vector<std::unique_ptr<TCachedItem>> rows;
    rows.push_back(std::make_unique<TCachedItem>("A"));
    list->Model()->SetRows(std::move(rows));
    // Tied to view with OneSelected: Modify stays disabled until the single row is selected, and
    // the selection change enables it.
    QPushButton *modify = form.AddButton("Modify", false, {}, view, TSelectionControlLong::OneSelected);
    form.show();
    EXPECT_FALSE(modify->isEnabled());
    view->selectionModel()->select(list->Model()->index(0, 0), QItemSelectionModel::Select);
    EXPECT_TRUE(modify->isEnabled());
}

TEST(EnableCascade, DisablingAContainerGreysItsControlsAndEnablingGivesEachItsOwnStateBack)
{
    PlainForm form;
    auto *group = new QGroupBox("Retry", &form);
    auto *count = new QLineEdit(group);
    auto *wait = new QCheckBox("Wait", group);
    auto *off = new QLineEdit(group);
    off->setEnabled(false);
    auto *label = new QLabel("Count", &form);
    label->setBuddy(count);
    auto *item = new QAction("Run", &form);
    form.show();

    // Disabling the group disables every child, including off, which was already disabled.
    form.SetEnabledCascade(group, false);
    for (QWidget *w : {static_cast<QWidget *>(group), static_cast<QWidget *>(count), static_cast<QWidget *>(wait),
                       static_cast<QWidget *>(off)})
        EXPECT_FALSE(w->isEnabled());
    // Enabling gives each control back its own earlier state, so off stays disabled.
    form.SetEnabledCascade(group, true);
    struct Case {
        QWidget *control;
        bool enabled;
    };
    for (const Case &c : {Case{group, true}, Case{count, true}, Case{wait, true}, Case{off, false}})
        EXPECT_EQ(c.control->isEnabled(), c.enabled) << c.control->metaObject()->className();

    form.SetEnabledCascade(count, false);
    EXPECT_FALSE(label->isEnabled()) << "the label that names it goes with it";
    form.SetEnabledCascade(count, true);
    EXPECT_TRUE(label->isEnabled());
    // A QAction is handled as well, not only widgets.
    form.SetEnabledCascade(item, false);
    EXPECT_FALSE(item->isEnabled());
}

TEST(ViewMode, NothingCanBeEditedOrSaved)
{
    PlainForm form;
    auto *combo = new QComboBox(&form);
    auto *check = new QCheckBox("Active", &form);
    auto *radio = new QRadioButton("Daily", &form);
    auto *date = new QDateEdit(&form);
    auto *memo = new QPlainTextEdit(&form);
    auto *values = new TValueListEditor(&form);
    auto *group = new QGroupBox("Options", &form);
    auto *browse = new QPushButton("Browse", &form);
    // A rule that would enable the edit when the box is checked.
    TWinControlLong::Get(check, true)->AddDependents(TWinControlLong::HasValueRule, {form.edit}, 1);
    check->setChecked(true);
    // Set before show: every input control, including TValueListEditor and the plain Browse
    // button, is disabled, while the group box stays enabled.
    form.ViewMode = true;
    form.show();
    for (QWidget *control : std::vector<QWidget *>{form.edit, combo, check, radio, date, memo, values, browse})
        EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
    EXPECT_TRUE(group->isEnabled());
    EXPECT_TRUE(form.CancelButton->isEnabled());
    EXPECT_EQ(form.CancelButton->text(), "Close");
    EXPECT_FALSE(form.SaveButton->isVisible());
    EXPECT_EQ(form.windowTitle(), "View item");
    // The rule would enable the edit since the box is checked, but view mode must win.
    form.UpdateControlStates();
    EXPECT_FALSE(form.edit->isEnabled()) << "no rule re-enables a control in view mode";
    // Even with Saved false, Close ends the window without a prompt.
    form.Saved = false;
    form.CancelButton->click();
    EXPECT_FALSE(form.isVisible()) << "closes without a save prompt";
}

TEST(EnterAsTab, EnterMovesToTheNextControl)
{
    PlainForm form;
    auto *memo = new QPlainTextEdit(&form);
    auto *second = new QLineEdit(&form);
    form.layout()->addWidget(memo);
    form.layout()->addWidget(second);
    form.EnterAsTab = true;
    ASSERT_TRUE(qvtest::showActive(form));
    form.edit->setFocus();
    // Enter in the single-line edit moves focus on to the memo.
    QTest::keyClick(form.edit, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), memo);
    // The keypad's Enter counts too, and in the multi-line memo it moves on instead of adding a
    // line break.
    QTest::keyClick(memo, Qt::Key_Enter);
    EXPECT_EQ(QApplication::focusWidget(), second);
    EXPECT_EQ(memo->toPlainText(), "") << "the key is swallowed";
}

TEST(EnterAsTab, OffEnterIsLeftToTheControls)
{
    PlainForm form;
    auto *memo = new QPlainTextEdit(&form);
    form.layout()->addWidget(memo);
    ASSERT_TRUE(qvtest::showActive(form));
    memo->setFocus();
    // Without EnterAsTab, the memo gets its own newline.
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), memo);
    EXPECT_EQ(memo->toPlainText(), "\n");
}

namespace {

// Sets Hungarian for each test of the fixture and returns to English afterwards, so other tests
// keep English captions.
class HungarianTest : public ::testing::Test {
protected:
    HungarianTest() { SetCurrentLanguage("hu"); }
    ~HungarianTest() override { SetCurrentLanguage("en"); }
};

} // namespace

TEST_F(HungarianTest, EveryCaptionKindIsTranslated)
{
    PlainForm form;
    auto *label = new QLabel("&Name", &form);
    auto *bound = new QLabel("Size", &form);
    bound->setObjectName("_col_Size");
    auto *button = new QPushButton("Delete", &form);
    auto *check = new QCheckBox("Filter", &form);
    auto *radio = new QRadioButton("Time", &form);
    auto *group = new QGroupBox("Settings", &form);
    auto *tabs = new QTabWidget(&form);
    tabs->addTab(new QWidget, "Source");
    tabs->addTab(new QWidget, "Help");
    auto *view = new QTreeView(&form);
    TListViewLong::Get(view, true)->Model()->SetColumnCaptions({"Name", "Size", "Date"});
    auto *menu = new QMenu("File", &form);
    QAction *open = menu->addAction("Open");
    open->setStatusTip("Password");
    QMenu *sub = menu->addMenu("Page");
    QAction *find = sub->addAction("Find");
    auto *userData = new QLabel("Name", &form);
    // The label holds user data, so "Name" must stay unchanged although the same text elsewhere is
    // translated.
    KeepUntranslated(userData);
    form.ObjectName = "item";
    form.show();

    // The & accelerator marker stays in front of the translated word.
    EXPECT_EQ(label->text(), "&Név");
    EXPECT_EQ(bound->text(), "Size") << "a bound label shows its field as it is";
    EXPECT_EQ(button->text(), "Törlés");
    EXPECT_EQ(check->text(), "Szűrő");
    EXPECT_EQ(radio->text(), "Idő");
    EXPECT_EQ(group->title(), "Beállítások");
    EXPECT_EQ(tabs->tabText(0), "Forrás");
    EXPECT_EQ(tabs->tabText(1), "Súgó");
    // List column captions are translated in the model itself.
    EXPECT_EQ(TListViewLong::Get(view)->Model()->ColumnCaptions(), QStringList({"Név", "Méret", "Dátum"}));
    EXPECT_EQ(menu->title(), "Állomány");
    EXPECT_EQ(open->text(), "Megnyitás");
    // Status tips are translated as well as texts.
    EXPECT_EQ(open->statusTip(), "Jelszó");
    EXPECT_EQ(sub->title(), "Oldal");
    EXPECT_EQ(find->text(), "Keresés");
    EXPECT_EQ(form.SaveButton->text(), "Mentés");
    EXPECT_EQ(form.CancelButton->text(), "Mégse");
    EXPECT_EQ(form.windowTitle(), "Új elem");
    EXPECT_EQ(userData->text(), "Name");
}

TEST_F(HungarianTest, ACaptionHoldingUserDataIsShownAsItIs)
{
    PlainForm form;
    // With CaptionOnShow off, the title set just below is the one that gets shown.
    form.CaptionOnShow = false;
    form.setWindowTitle("Running job Delete old files");
    // Marking the form keeps only its title as it is, while its controls are still translated.
    KeepUntranslated(&form);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Running job Delete old files");
    EXPECT_EQ(form.CancelButton->text(), "Mégse") << "the window's controls are still translated";
}

TEST_F(HungarianTest, AWindowCaptionIsTranslatedOnce)
{
    PlainForm form;
    form.CaptionOnShow = false;
    form.setWindowTitle("Delete");
    form.show();
    EXPECT_EQ(form.windowTitle(), "Törlés");
    // A second pass leaves "Törlés" unchanged, so a title is never translated twice.
    form.TranslateComponent(&form, false, true);
    EXPECT_EQ(form.windowTitle(), "Törlés");
}
