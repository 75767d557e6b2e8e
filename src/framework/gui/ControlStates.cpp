/*
 * Recomputes the Enabled state of every control that a dependency rule on one window names. A Run
 * first collects, from each control with a TWinControlLong extension, the controls named in its
 * rule lists; these all start enabled in marks_, and the naming controls that no rule names become
 * roots. Evaluate walks breadth-first from the roots, tests each rule list of a control and
 * disables the list's dependents when the condition fails. Apply then writes the final marks in
 * the order the dependents were first met. The three steps must run in that order, because
 * Evaluate and Apply read the marks the constructor made.
 */
#include "framework/gui/ControlStates.h"

#include "framework/gui/ControlExtension.h"
#include "framework/gui/ControlHelpers.h"
#include "framework/gui/ListViewLong.h"

#include <QWidget>

#include <algorithm>
#include <deque>
#include <map>
#include <set>

namespace qv {

namespace {

// One rule: the controls it names and whether its condition holds.
struct Rule {
    const TControlList *controls;
    bool holds;
};

class Run {
public:
    // Rule conditions are not evaluated here; forEachList only hands over the lists, and count
    // sees every live entry as it is met.
    explicit Run(QWidget *form, const std::function<void(QWidget *)> &count)
    {
        std::vector<QWidget *> namers;
        for (QWidget *control : form->findChildren<QWidget *>()) {
            TWinControlLong *extension = TWinControlLong::Get(control);
            if (!extension)
                continue;
            bool namesAny = false;
            forEachList(extension, [&](const TControlList &list, auto) {
                for (const QPointer<QWidget> &dependent : list) {
                    // Entries whose widget has been deleted are null QPointers and are skipped.
                    if (!dependent)
                        continue;
                    namesAny = true;
                    // emplace inserts only the first time, so order_ holds each dependent once, in
                    // first-seen order.
                    if (marks_.emplace(dependent, true).second)
                        order_.push_back(dependent);
                    if (count)
                        count(dependent);
                }
            });
            if (namesAny)
                namers.push_back(control);
        }
        // A naming control that no rule names keeps its own state and starts the walk. When every
        // naming control is itself named, roots stays empty and every dependent is applied as
        // enabled.
        for (QWidget *control : namers)
            if (!marks_.count(control))
                roots_.push_back(control);
    }

    void Evaluate()
    {
        std::deque<QWidget *> pending(roots_.begin(), roots_.end());
        std::set<QWidget *> visited(roots_.begin(), roots_.end());
        while (!pending.empty()) {
            QWidget *control = pending.front();
            pending.pop_front();
            TWinControlLong *extension = TWinControlLong::Get(control);
            if (!extension)
                continue;
            forEachList(extension, [&](const TControlList &list, const std::function<bool()> &holds) {
                if (list.empty())
                    return;
                // The condition is read once per list and visit, from the marks as they stand, so
                // a dependent disabled earlier in this run already counts as disabled.
                const bool condition = holds();
                for (const QPointer<QWidget> &dependent : list) {
                    if (!dependent)
                        continue;
                    bool &mark = marks_[dependent];
                    // Marks only fall from true to false. Example: root R's HasValue list names B
                    // and B's Enabled list names C; R empty disables B, and B's visit then reads B
                    // as disabled and disables C.
                    const bool changed = !condition && mark;
                    if (changed)
                        mark = false;
                    // A control is evaluated once, and again when its own state fell.
                    if (changed || visited.insert(dependent).second)
                        pending.push_back(dependent);
                }
            });
        }
    }

    void Apply(const std::function<void(QWidget *, bool)> &setEnabled) const
    {
        for (QWidget *control : order_) {
            // Every control in order_ was inserted into marks_, so at finds it.
            const bool enabled = marks_.at(control);
            if (setEnabled)
                setEnabled(control, enabled);
            else
                control->setEnabled(enabled);
        }
    }

private:
    // Calls fn(list, condition) for each rule list of the extension; the
    // condition already applies the list's polarity.
    template <typename Fn> void forEachList(TWinControlLong *extension, Fn fn)
    {
        QWidget *control = extension->Control();
        // Polarity 1 keeps a condition and polarity 0 negates it, so each rule kind has a list
        // enabled by the condition and a list enabled by its opposite.
        for (int polarity : {0, 1}) {
            const auto withPolarity = [polarity](bool condition) { return polarity ? condition : !condition; };
            fn(extension->Dependents(TWinControlLong::EnabledRule, polarity),
               std::function<bool()>([=, this] { return withPolarity(ownEnabled(control)); }));
            fn(extension->Dependents(TWinControlLong::HasValueRule, polarity),
               std::function<bool()>([=] { return withPolarity(ControlHasValue(control)); }));
            auto *list = qobject_cast<TListViewLong *>(extension);
            // A list view extension adds six list-state rules per polarity.
            for (int state = 0; list && state < 6; ++state) {
                const auto listState = static_cast<TSelectionControlLong::TListState>(state);
                fn(list->StateDependents(listState, polarity),
                   std::function<bool()>([=] { return withPolarity(list->StateHolds(listState)); }));
            }
        }
    }

    // A dependent's state is the one this run gives it; any other control's
    // is its own Enabled, whatever its containers say.
    bool ownEnabled(QWidget *control) const
    {
        const auto it = marks_.find(control);
        return it != marks_.end() ? it->second : !control->testAttribute(Qt::WA_Disabled);
    }

    std::map<QWidget *, bool> marks_;
    std::vector<QWidget *> order_;
    std::vector<QWidget *> roots_;
};

} // namespace

void TControlStates::UpdateControlStates()
{
    // While the lock is held, in view mode or without a window, the states stay as they are.
    if (updateLock_ > 0 || ViewMode || !form_)
        return;
    // CountDependency, when set, sees every named control before any state is worked out.
    Run run(form_, CountDependency);
    run.Evaluate();
    run.Apply(SetEnabled);
}

} // namespace qv
