#include "engine/gui/GroupCaptionButton.h"

#include "framework/gui/ControlHelpers.h"
#include "framework/gui/GuardedApplication.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGroupBox>
#include <QMouseEvent>

namespace qv {

namespace {

// Turns a click on the group's caption into a click on its button.
class CaptionClick : public QObject {
public:
    CaptionClick(QGroupBox *group, QAbstractButton *button) : QObject(group), button_(button)
    {
        group->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        bool used = false;
        RunShowingErrors(
            [&] { used = ToggleLabelledCheckBox(static_cast<QWidget *>(watched), button_, at.x(), at.y()); });
        return used;
    }

private:
    QAbstractButton *button_;
};

} // namespace

void PlaceOnGroupCaption(QGroupBox *group, QAbstractButton *button, const std::string &name)
{
    button->setParent(group);
    button->setObjectName(QString::fromStdString(name));
    button->move(8, 0);
    button->adjustSize();
    button->raise();
    new CaptionClick(group, button);
}

} // namespace qv
