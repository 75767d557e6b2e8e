#pragma once

#include <QWidget>

#include <string>
#include <vector>

namespace qvtest {

// What is wrong with a window's bindings, one line per fault (none: empty):
// a bound control whose field the window does not claim, a claimed field that
// no control shows, a value part on a control that is no check box or radio
// button, a bound input control that no label names (its messages would say
// "field") or that Tab never reaches, and a label whose buddy lies on another
// window. Field names compare without regard to ASCII case. Every form test
// lints its windows with the fields they edit.
std::vector<std::string> LintForm(QWidget &form, const std::vector<std::string> &fields);

} // namespace qvtest
