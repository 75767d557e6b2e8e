/*
 * Builds a list window for one descriptor kind: a single tree view fills the window, and its
 * TListViewLong extension holds the rows, the filter items and the selection states. Insert,
 * Modify, Delete, View and Filter open the descriptor's edit, view, delete and filter windows,
 * then refill the list through the base form's RefillControl. The filter items are built from the
 * descriptor the first time FillSelectionControl is given the list. Each time the window is
 * activated it grows until the whole list can be seen.
 */
#include "framework/gui/ListForm.h"

#include "framework/gui/ControlValues.h"
#include "framework/gui/DescriptorWindows.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ListViewModel.h"
#include "framework/gui/MessageService.h"
#include "framework/store/ObjectDescriptor.h"
#include "framework/text/Translation.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

namespace qv {

namespace {

constexpr int Gap = 8;
constexpr int InitialWidth = 100;
constexpr int InitialHeight = 300;

} // namespace

TXListForm::TXListForm(QWidget *parent, TObjectDescriptor *descriptor, bool selectMode)
    : TXForm(parent), listView_(new QTreeView(this)), selectMode_(selectMode)
{
    Descriptor = descriptor;
    ButtonBarLayout = 2;
    PluralObjectName = true;
    DisableSaveUntilChanged = false;
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(Gap, Gap, Gap, Gap);
    layout->addWidget(listView_);
    // The view takes no in-place edits and selects whole rows, several at a time, so Delete can
    // act on a multi-row selection while View and Modify use only the first selected row.
    listView_->setRootIsDecorated(false);
    listView_->setItemsExpandable(false);
    listView_->setUniformRowHeights(true);
    listView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    listView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    TListViewLong::Get(listView_, true)->ListDescriptor = descriptor;
    // The initial size is small on purpose; growToShowTheList enlarges the window once it is
    // activated and knows its content.
    resize(InitialWidth, InitialHeight);
}

TXListForm::~TXListForm() = default;

TListViewLong *TXListForm::List() const
{
    return TListViewLong::Get(listView_, true);
}

std::string TXListForm::SelectedId() const
{
    const TListViewLong *list = List();
    const std::vector<int> rows = list->SelectedRows();
    // SelectedRows comes back sorted ascending, so this is the topmost selected row.
    return rows.empty() ? std::string() : list->GetRow(rows.front())->Id.Id;
}

void TXListForm::UpdateCaption()
{
    setWindowTitle(QString::fromStdString(Translate(GetObjectName(true))));
}

void TXListForm::BuildButtonBar()
{
    TXForm::BuildButtonBar();
    TListViewLong *list = List();
    // Ties the Save button to the list's OneSelected state, so that it follows the number of
    // selected rows.
    if (SaveButton)
        list->AddStateDependents(TSelectionControlLong::OneSelected, {SaveButton.data()}, 1);
    // A double click does what Enter does: the first default button's work.
    for (const TControlList *side : {&LeftBarControls, &RightBarControls})
        for (const QPointer<QWidget> &control : *side) {
            auto *button = qobject_cast<QPushButton *>(control.data());
            // Only the first default push button found becomes the double-click action, searching
            // the left bar before the right; any later ones are skipped.
            if (button && button->isDefault() && !list->DefaultActionControl)
                list->DefaultActionControl = button;
        }
}

void TXListForm::FillSelectionControl(QWidget *control)
{
    // Built items go after whatever the caller put in FilterItems before the first fill. Without a
    // descriptor nothing is built and the flag stays false, so a later call can still build them.
    if (control == listView_ && !filterItemsBuilt_ && Descriptor) {
        // Once per window, beside the items the caller gave.
        TFilterItems built = Descriptor->BuildFilterItems();
        TFilterItems &items = List()->FilterItems;
        items.insert(items.end(), built.begin(), built.end());
        filterItemsBuilt_ = true;
    }
    TXForm::FillSelectionControl(control);
}

void TXListForm::Insert()
{
    // An empty id back from the edit window means nothing was stored, and the list is left as it
    // is.
    const std::string id = Edit(*Descriptor, this, "", false);
    if (id.empty())
        return;
    TListViewLong *list = List();
    // WantedIds is cleared first, so the new object's id is the only one passed to the refill.
    list->WantedIds.Clear();
    list->WantedIds.Add(id);
    RefillControl(listView_, false);
}

void TXListForm::Modify()
{
    const std::string id = SelectedId();
    if (!id.empty() && !Edit(*Descriptor, this, id, false).empty())
        RefillControl(listView_, true);
}

void TXListForm::Delete()
{
    // The list's control value holds the ids of every selected row, so Delete acts on the whole
    // selection, unlike Modify and View.
    const std::string ids = ReadControlValue(listView_);
    if (!ids.empty() && !Descriptor->DeleteWithConfirmation(Prompts(), ids).empty())
        RefillControl(listView_, true);
}

void TXListForm::View()
{
    const std::string id = SelectedId();
    if (!id.empty())
        ViewObject(*Descriptor, this, id);
}

void TXListForm::Filter()
{
    // The button turns bold while a visible filter item is active, so an applied filter shows even
    // after its window is closed.
    const bool active = EditListFilter();
    if (FilterButton) {
        QFont font = FilterButton->font();
        font.setBold(active);
        FilterButton->setFont(font);
    }
}

bool TXListForm::EditListFilter()
{
    TFilterItems &items = List()->FilterItems;
    if (EditFilter(*Descriptor, this, items))
        RefillControl(listView_, true);
    // This is counted whether the filter window was confirmed or not, so the result always matches
    // the items as they now stand.
    return std::any_of(items.begin(), items.end(), [](const TFilterItem &item) { return item.Visible && item.Active; });
}

bool TXListForm::event(QEvent *event)
{
    // The base form handles the event first; the window grows only after that, on activation.
    const bool handled = TXForm::event(event);
    if (event->type() == QEvent::WindowActivate)
        growToShowTheList();
    return handled;
}

void TXListForm::growToShowTheList()
{
    // Compares the room the content needs with the viewport. The needed height is the row count
    // times the first row's height, which holds because the constructor made all rows the same
    // height. Example: 20 rows of 18 pixels need 360; a viewport of 280 is 80 short, so the window
    // grows by 80, capped at the screen.
    const QAbstractItemModel *model = listView_->model();
    if (!model)
        return;
    const int rows = model->rowCount();
    const int rowHeight = rows > 0 ? listView_->sizeHintForRow(0) : 0;
    const int contentWidth = listView_->header()->length();
    const int contentHeight = rows * rowHeight;
    const QWidget *viewport = listView_->viewport();
    const int missingWidth = std::max(0, contentWidth - viewport->width());
    const int missingHeight = std::max(0, contentHeight - viewport->height());
    if (missingWidth == 0 && missingHeight == 0)
        return;
    QSize wanted = size() + QSize(missingWidth, missingHeight);
    if (const QScreen *screen = this->screen()) {
        // The frame is the title bar and borders; taking it off keeps the outer window within the
        // available screen area.
        const QSize frame = frameGeometry().size() - size();
        wanted = wanted.boundedTo(screen->availableGeometry().size() - frame);
    }
    // expandedTo keeps the screen cap from ever shrinking a window the user has already made
    // larger.
    resize(wanted.expandedTo(size()));
}

} // namespace qv
