/*
 * Binds the platform's help-contents key on a window to opening the help page for one fixed
 * context.
 */
#include "items/accounts/gui/HelpKey.h"

#include "engine/gui/HelpPages.h"

#include <QShortcut>
#include <QWidget>

namespace qv {

void AddHelpKey(QWidget *window, int context)
{
    auto *help = new QShortcut(QKeySequence::HelpContents, window);
    QObject::connect(help, &QShortcut::activated, window, [context] { ShowHelp(context); });
}

} // namespace qv
