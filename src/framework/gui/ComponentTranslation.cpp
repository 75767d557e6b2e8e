/*
 * Translates the captions of a component, and with recurse its whole object tree, in place through
 * Translate. One Translator object lives for a single call and holds the labels flag and the set
 * of objects already visited. Component skips objects that were visited, are inner parts of
 * composite widgets or are marked, and hands the rest to texts, which picks what to translate by
 * widget kind. Menus and actions found through widgets and menus go back into Component without
 * recursion, so the visited set also covers them. KeepUntranslated sets the dynamic property that
 * Component reads.
 */
#include "framework/gui/ComponentTranslation.h"

#include "framework/gui/FormComponents.h"
#include "framework/gui/ListViewModel.h"
#include "framework/text/Translation.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>

#include <set>

namespace qv {

namespace {

// Name of a dynamic bool property; an object that never had it set reads as false.
const char *const kUntranslated = "qvUntranslated";

QString translated(const QString &text)
{
    // Empty text is returned unchanged, so Translate is never asked for an empty key.
    return text.isEmpty() ? text : QString::fromStdString(Translate(text.toStdString()));
}

class Translator {
public:
    explicit Translator(bool labels) : labels_(labels) {}

    void Component(QObject *component, bool recurse)
    {
        // insert().second is false for an object seen before, so an action reached both from a
        // widget's actions and from a menu is handled only the first time.
        if (!component || !visited_.insert(component).second)
            return;
        auto *widget = qobject_cast<QWidget *>(component);
        // A top-level window is never treated as an inner part; an inner widget is not translated,
        // but its children are still visited when recurse is set.
        const bool inner = widget && !widget->isWindow() && IsInnerPart(widget, widget->window());
        if (!inner && !component->property(kUntranslated).toBool())
            texts(component);
        if (!recurse)
            return;
        for (QObject *child : component->children())
            Component(child, true);
    }

private:
    void texts(QObject *component)
    {
        if (auto *action = qobject_cast<QAction *>(component)) {
            menuItem(action);
            return;
        }
        if (auto *menu = qobject_cast<QMenu *>(component)) {
            menu->setTitle(translated(menu->title()));
            // Menu items go in without recursion; a submenu is reached through menuItem, which
            // feeds the item's menu back into Component.
            for (QAction *action : menu->actions())
                Component(action, false);
            return;
        }
        auto *widget = qobject_cast<QWidget *>(component);
        if (!widget)
            return;
        if (widget->isWindow())
            widget->setWindowTitle(translated(widget->windowTitle()));
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            if (labels_ && GetControlFieldName(label).empty())
                label->setText(translated(label->text()));
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            button->setText(translated(button->text()));
        } else if (auto *group = qobject_cast<QGroupBox *>(widget)) {
            group->setTitle(translated(group->title()));
        } else if (auto *tabs = qobject_cast<QTabWidget *>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                tabs->setTabText(i, translated(tabs->tabText(i)));
        } else if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
            columnCaptions(view);
        }
        // Actions attached to any widget, such as toolbar or context-menu actions, are translated
        // as items too.
        for (QAction *action : widget->actions())
            Component(action, false);
    }

    void menuItem(QAction *action)
    {
        action->setText(translated(action->text()));
        action->setStatusTip(translated(action->statusTip()));
        if (QMenu *menu = action->menu())
            Component(menu, false);
    }

    static void columnCaptions(QAbstractItemView *view)
    {
        // A TListViewModel has its captions replaced as a whole list; a QTreeWidget has its header
        // item's text rewritten column by column; other views are left as they are.
        if (auto *model = qobject_cast<TListViewModel *>(view->model())) {
            QStringList captions;
            for (const QString &caption : model->ColumnCaptions())
                captions << translated(caption);
            model->SetColumnCaptions(captions);
        } else if (auto *tree = qobject_cast<QTreeWidget *>(view)) {
            QTreeWidgetItem *header = tree->headerItem();
            // A tree widget without a header item gets no caption changes.
            for (int i = 0; header && i < header->columnCount(); ++i)
                header->setText(i, translated(header->text(i)));
        }
    }

    bool labels_;
    std::set<QObject *> visited_;
};

} // namespace

void TranslateComponents(QObject *component, bool recurse, bool labels)
{
    // A fresh Translator per call means the visited set only blocks repeats within one call; a
    // second call translates the same texts again.
    Translator(labels).Component(component, recurse);
}

void KeepUntranslated(QObject *component)
{
    if (component)
        component->setProperty(kUntranslated, true);
}

} // namespace qv
