// The common chrome of a bound form: the button bar built on first show,
// the enable cascade, view mode, Enter as Tab and the translation of captions.
#include "framework/gui/BoundForm.h"

#include "framework/gui/ComponentTranslation.h"
#include "framework/gui/ControlHelpers.h"
#include "framework/gui/FormComponents.h"
#include "framework/gui/GuardedApplication.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ValueListEditor.h"
#include "framework/text/Translation.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include <algorithm>

namespace qv {

namespace {

constexpr int kGap = 8;
constexpr QSize kLeastButtonSize(75, 25);

bool inRow(int layout)
{
    return layout == 1;
}

// Keeps the bar along the bottom (row) or the right edge (column) of its
// window as the window is resized.
class BarPlacer : public QObject {
public:
    BarPlacer(QWidget *window, QWidget *bar, bool row) : QObject(window), window_(window), bar_(bar), row_(row)
    {
        window->installEventFilter(this);
        place();
    }

    void place()
    {
        if (!bar_)
            return;
        const QSize size = window_->size();
        if (row_) {
            const int height = bar_->minimumSizeHint().height();
            bar_->setGeometry(kGap, size.height() - height - kGap, size.width() - 2 * kGap, height);
        } else {
            const int width = bar_->minimumSizeHint().width();
            bar_->setGeometry(size.width() - width - kGap, kGap, width, size.height() - 2 * kGap);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
            place();
        return false;
    }

private:
    QWidget *window_;
    QPointer<QWidget> bar_;
    bool row_;
};

// Sees every key meant for a control of the window before the control does.
class KeyPreview : public QObject {
public:
    KeyPreview(QWidget *window, TBoundForm *form) : QObject(window), window_(window), form_(form)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (event->type() != QEvent::KeyPress || !widget || widget->window() != window_)
            return false;
        bool used = false;
        RunShowingErrors([&] { used = form_->FormKeyPress(static_cast<QKeyEvent *>(event)); });
        return used;
    }

private:
    QWidget *window_;
    TBoundForm *form_;
};

QSize commonSize(const TControlList &left, const TControlList &right)
{
    QSize size = kLeastButtonSize;
    for (const TControlList *list : {&left, &right})
        for (const QPointer<QWidget> &control : *list)
            if (control)
                size = size.expandedTo(control->sizeHint());
    return size;
}

void focusNextControl(QWidget *window)
{
    QWidget *start = QApplication::focusWidget();
    if (!start || start->window() != window)
        return;
    for (QWidget *next = start->nextInFocusChain(); next && next != start; next = next->nextInFocusChain())
        if (next->window() == window && (next->focusPolicy() & Qt::TabFocus) && next->isEnabled() &&
            next->isVisible() && !next->focusProxy()) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
}

bool isEditControl(const QWidget *control)
{
    return qobject_cast<const QLineEdit *>(control) || qobject_cast<const QPlainTextEdit *>(control) ||
           qobject_cast<const QTextEdit *>(control) || qobject_cast<const QComboBox *>(control) ||
           qobject_cast<const QRadioButton *>(control) || qobject_cast<const QCheckBox *>(control) ||
           qobject_cast<const QDateTimeEdit *>(control) || qobject_cast<const QCalendarWidget *>(control) ||
           qobject_cast<const TValueListEditor *>(control);
}

// The last control that Tab reaches in window before the bar's controls,
// wherever in the chain those were made; nullptr when there is none.
QWidget *lastInTabOrder(QWidget *window, const TControlList &left, const TControlList &right)
{
    const auto inBar = [&](QWidget *widget) {
        return std::find(left.begin(), left.end(), widget) != left.end() ||
               std::find(right.begin(), right.end(), widget) != right.end();
    };
    for (QWidget *w = window->previousInFocusChain(); w && w != window; w = w->previousInFocusChain())
        if (w->window() == window && w->focusPolicy() != Qt::NoFocus && !inBar(w))
            return w;
    return nullptr;
}

void greyTitle(QGroupBox *group)
{
    QPalette palette = group->palette();
    const QColor grey = palette.color(QPalette::Disabled, QPalette::WindowText);
    palette.setColor(QPalette::Active, QPalette::WindowText, grey);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, grey);
    group->setPalette(palette);
}

} // namespace

void TBoundForm::BuildButtonBar()
{
    if (ButtonBarLayout == 0)
        return;
    const QSize common = commonSize(LeftBarControls, RightBarControls);
    if (!SaveCaption.empty()) {
        SaveButton = AddButton(SaveCaption, true);
        SaveButton->setDefault(SaveIsDefault && !EnterAsTab);
    }
    if (!CancelCaption.empty())
        CancelButton = AddButton(CancelCaption, true);
    // Only the Save button is ever the default: a dialog would otherwise
    // make the focused (or first) button the default one.
    for (QPushButton *button : window_->findChildren<QPushButton *>())
        button->setAutoDefault(false);
    layOutButtonBar(common);
}

void TBoundForm::layOutButtonBar(QSize common)
{
    const bool row = inRow(ButtonBarLayout);
    auto *bar = new QFrame(window_);
    bar->setObjectName("ButtonBar");
    ButtonBar = bar;
    QBoxLayout *layout = row ? static_cast<QBoxLayout *>(new QHBoxLayout(bar)) : new QVBoxLayout(bar);
    layout->setContentsMargins(kGap, kGap, kGap, kGap);
    layout->setSpacing(kGap);
    // Tab runs through the window's fields first: a button made before them
    // (a Test button made with the form) would otherwise come between.
    QWidget *previous = lastInTabOrder(window_, LeftBarControls, RightBarControls);
    const auto place = [&](QWidget *control) {
        control->setMinimumSize(common);
        layout->addWidget(control);
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    };
    for (const QPointer<QWidget> &control : LeftBarControls)
        if (control)
            place(control);
    layout->addStretch();
    for (const QPointer<QWidget> &control : RightBarControls)
        if (control)
            place(control);
    bar->show();
    // The window grows by the bar, its own layout keeps clear of it, and it
    // is never narrower (row) or lower (column) than the bar needs.
    const QSize barSize = bar->minimumSizeHint();
    QSize size = window_->size();
    QSize least = window_->layout() ? window_->layout()->totalMinimumSize() : window_->minimumSize();
    if (QLayout *own = window_->layout()) {
        QMargins margins = own->contentsMargins();
        if (row)
            margins.setBottom(margins.bottom() + barSize.height() + kGap);
        else
            margins.setRight(margins.right() + barSize.width() + kGap);
        own->setContentsMargins(margins);
    }
    if (row) {
        size.rheight() += barSize.height() + kGap;
        least.setWidth(std::max(least.width(), barSize.width() + 2 * kGap));
        window_->setMinimumWidth(least.width());
    } else {
        size.rwidth() += barSize.width() + kGap;
        least.setHeight(std::max(least.height(), barSize.height() + 2 * kGap));
        window_->setMinimumHeight(least.height());
    }
    window_->resize(size.expandedTo(least));
    new BarPlacer(window_, bar, row);
}

QPushButton *TBoundForm::AddButton(const std::string &caption, bool rightSide, std::function<void()> onClick,
                                   QAbstractItemView *view, TSelectionControlLong::TListState state)
{
    auto *button = new QPushButton(QString::fromStdString(caption), window_);
    if (onClick)
        QObject::connect(button, &QPushButton::clicked, window_, [onClick] { RunShowingErrors(onClick); });
    if (view)
        TListViewLong::Get(view, true)->AddStateDependents(state, {button}, 1);
    AddControlToButtonBar(button, rightSide);
    return button;
}

void TBoundForm::AddControlToButtonBar(QWidget *control, bool rightSide)
{
    if (!control || ButtonBarLayout == 0)
        return;
    TControlList &list = rightSide ? RightBarControls : LeftBarControls;
    if (std::find(list.begin(), list.end(), control) == list.end())
        list.push_back(control);
}

void TBoundForm::SetEnabledCascade(QWidget *control, bool enabled)
{
    // A control's own state: Qt greys the children of a disabled container
    // (a group box with its title) by itself and gives each back its own
    // state when the container is enabled again.
    if (!control || !control->testAttribute(Qt::WA_Disabled) == enabled)
        return;
    control->setEnabled(enabled);
    std::vector<QLabel *> labels;
    GetFocusLabels(control, &labels);
    for (QLabel *label : labels)
        if (!label->testAttribute(Qt::WA_Disabled) != enabled)
            label->setEnabled(enabled);
    UpdateControlStates();
}

void TBoundForm::SetEnabledCascade(QAction *item, bool enabled)
{
    if (!item || item->isEnabled() == enabled)
        return;
    item->setEnabled(enabled);
    UpdateControlStates();
}

void TBoundForm::SetViewMode()
{
    for (QWidget *component : FormComponents(window_)) {
        if (isEditControl(component))
            SetEnabledCascade(component, false);
        else if (qobject_cast<QPushButton *>(component) && component != CancelButton)
            SetEnabledCascade(component, false);
        else if (auto *group = qobject_cast<QGroupBox *>(component))
            greyTitle(group);
    }
    // Nothing can be changed: no Save button, and Cancel only closes.
    if (SaveButton)
        SaveButton->hide();
    if (CancelButton)
        CancelButton->setText(QString::fromStdString(Translate("Close")));
}

bool TBoundForm::FormKeyPress(QKeyEvent *event)
{
    if (!EnterAsTab || (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter))
        return false;
    focusNextControl(window_);
    return true;
}

void TBoundForm::installKeyPreview()
{
    if (EnterAsTab)
        new KeyPreview(window_, this);
}

void TBoundForm::TranslateComponent(QObject *component, bool recurse, bool labels)
{
    TranslateComponents(component, recurse, labels);
}

} // namespace qv
