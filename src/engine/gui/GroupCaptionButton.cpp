#include "engine/gui/GroupCaptionButton.h"

#include "framework/gui/ControlHelpers.h"
#include "framework/gui/GuardedApplication.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPalette>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace qv {

namespace {

// Where the caption's own text begins: past the blanks it starts with.
int captionTextLeft(QGroupBox *group)
{
    const QRect label = GroupBoxLabelRect(group);
    const QString title = group->title();
    qsizetype blanks = 0;
    while (blanks < title.size() && title.at(blanks) == ' ')
        ++blanks;
    return label.left() + group->fontMetrics().horizontalAdvance(title.left(blanks));
}

// How far right of its left edge the button would draw a text of its own.
int textOffset(QAbstractButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    const bool radio = qobject_cast<QRadioButton *>(button) != nullptr;
    const QRect contents = button->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button);
    return contents.left() - option.rect.left();
}

// The caption is the button's text: greyed while the button is disabled, as a
// check box's own text is. Only text colours change, and only while the
// button is disabled, when what the group holds is disabled with it.
void showEnabledState(QGroupBox *group, const QAbstractButton *button)
{
    if (button->isEnabled()) {
        group->setPalette(QPalette());
        return;
    }
    const QPalette inherited = group->parentWidget() ? group->parentWidget()->palette() : group->palette();
    QPalette greyed;
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
        for (const QPalette::ColorGroup state : {QPalette::Active, QPalette::Inactive})
            greyed.setColor(state, role, inherited.color(QPalette::Disabled, role));
    group->setPalette(greyed);
}

// Turns a click on the group's caption into a click on its button, and keeps
// the button where its own text would begin at the caption's text: the gap
// between box and text is then the style's, as for every other check box.
class CaptionButton : public QObject {
public:
    CaptionButton(QGroupBox *group, QAbstractButton *button) : QObject(group), group_(group), button_(button)
    {
        group->installEventFilter(this);
        button->installEventFilter(this);
        place(group);
        showEnabledState(group, button);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == button_) {
            if (event->type() == QEvent::EnabledChange)
                showEnabledState(group_, button_);
            return false;
        }
        auto *group = static_cast<QGroupBox *>(watched);
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Resize:
        case QEvent::FontChange:
        case QEvent::StyleChange:
            place(group);
            return false;
        case QEvent::MouseButtonPress:
            break;
        default:
            return false;
        }
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        bool used = false;
        RunShowingErrors([&] { used = ToggleLabelledCheckBox(group, button_, at.x(), at.y()); });
        return used;
    }

private:
    void place(QGroupBox *group)
    {
        button_->adjustSize();
        button_->move(std::max(0, captionTextLeft(group) - textOffset(button_)), 0);
    }

    QGroupBox *group_;
    QAbstractButton *button_;
};

} // namespace

void PlaceOnGroupCaption(QGroupBox *group, QAbstractButton *button, const std::string &name)
{
    button->setParent(group);
    button->setObjectName(QString::fromStdString(name));
    button->raise();
    new CaptionButton(group, button);
}

} // namespace qv
