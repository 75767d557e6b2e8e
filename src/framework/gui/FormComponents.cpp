/*
 * Reads field bindings from object names and lists a form's own controls. A bound name starts with
 * "_col_"; the rest is the field name, optionally followed by "_val_" and a value suffix.
 * FormComponents walks the widget tree from the form and skips other windows. It lists each widget
 * that is not an inner part, and does not descend into composite widgets such as spin boxes, combo
 * boxes, item views, calendars and text edits.
 */
#include "framework/gui/FormComponents.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>

#include <string_view>

namespace qv {

namespace {

constexpr std::string_view kBoundPrefix = "_col_";
constexpr std::string_view kValuePart = "_val_";

std::string boundPart(const QObject *component)
{
    if (!component)
        return {};
    const std::string name = component->objectName().toStdString();
    // rfind at position 0 only tests for the prefix, so a name containing "_col_" elsewhere is
    // unbound.
    if (name.rfind(kBoundPrefix, 0) != 0)
        return {};
    return name.substr(kBoundPrefix.size());
}

bool isComposite(const QWidget *widget)
{
    return qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QComboBox *>(widget) ||
           qobject_cast<const QAbstractItemView *>(widget) || qobject_cast<const QCalendarWidget *>(widget) ||
           qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QTextEdit *>(widget) ||
           qobject_cast<const QTabBar *>(widget);
}

void collect(QWidget *parent, QWidget *form, std::vector<QWidget *> &out)
{
    for (QObject *child : parent->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // A child window is a separate form, so it and its children are skipped.
        if (!widget || widget->isWindow())
            continue;
        // A tab widget's pages lie inside its stack, an inner part.
        if (!IsInnerPart(widget, form))
            out.push_back(widget);
        // The children of a composite are its own parts, so the walk stops there. An inner part
        // that is not composite is still searched, which is how the pages of a tab widget's stack
        // are found.
        if (!isComposite(widget))
            collect(widget, form, out);
    }
}

} // namespace

std::string GetControlFieldName(const QObject *component)
{
    const std::string bound = boundPart(component);
    // Example: "_col_Status_val_in_work" gives field "Status". Without "_val_", find returns npos
    // and substr keeps the whole rest.
    return bound.substr(0, bound.find(kValuePart));
}

bool HasValueSuffix(const QObject *component)
{
    return boundPart(component).find(kValuePart) != std::string::npos;
}

std::string GetControlValueSuffix(const QObject *component)
{
    const std::string bound = boundPart(component);
    const size_t at = bound.find(kValuePart);
    if (at == std::string::npos)
        return {};
    std::string value = bound.substr(at + kValuePart.size());
    for (char &c : value)
        if (c == '_')
            c = '-';
    return value;
}

std::vector<QWidget *> FormComponents(QWidget *form)
{
    std::vector<QWidget *> components;
    if (form)
        collect(form, form, components);
    return components;
}

bool IsInnerPart(const QWidget *widget, const QWidget *form)
{
    // Qt names the parts it builds itself "qt_..." (a tab widget's bar and
    // stack, a scroll area's viewport and scroll-bar containers).
    if (widget->objectName().startsWith("qt_") || qobject_cast<const QScrollBar *>(widget))
        return true;
    // A composite ancestor below the form makes the widget part of it, such as a widget inside a
    // combo box. The walk stops at the form, so the form itself is not tested.
    for (const QWidget *w = widget->parentWidget(); w && w != form; w = w->parentWidget())
        if (isComposite(w))
            return true;
    return false;
}

} // namespace qv
