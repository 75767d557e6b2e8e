#pragma once

#include <QIcon>

#include <string>

namespace qv {

// The image the desktop's icon theme has under the freedesktop name name
// ("edit-copy"); where the theme has none, or there is no theme, the
// program's own drawing of that name, so every image shows either way. Its
// disabled look is the image greyed and faded: a style may leave a dark image
// as it is, and a disabled button must look disabled on any palette.
QIcon ThemeIcon(const std::string &name);

} // namespace qv
