#pragma once

#include <string>

class QAbstractButton;
class QGroupBox;

namespace qv {

// Puts button (a check box or radio button without text of its own) on the
// frame of group, over the blanks its caption begins with ("      Schedule"),
// and names it name. A click on the caption text acts as a click on the
// button: a check box toggles, a radio button is checked.
void PlaceOnGroupCaption(QGroupBox *group, QAbstractButton *button, const std::string &name);

} // namespace qv
