#pragma once

class QObject;

namespace qv {

// Translates the captions of a component through Translate: a window's
// title; a label's text (only with labels, and never a bound one); the text
// of buttons, check boxes and radio buttons; a group box's title; every tab
// text of a tab widget; the column captions of a list; a menu's title and
// its items' texts and hints, recursively. With recurse the same follows for
// every object below the component. Empty texts, the inner parts of
// composite widgets and what KeepUntranslated marks are left alone, and no
// text is translated twice in one call.
void TranslateComponents(QObject *component, bool recurse, bool labels);

// Marks a caption that holds user data: it is shown as it is.
void KeepUntranslated(QObject *component);

} // namespace qv
