/*
 * Walks the widget tree depth first, one level of direct children at a time, and stops at the
 * first control whose extension is marked modified.
 */
#include "engine/gui/ContainerModified.h"

#include "framework/gui/ControlExtension.h"

namespace qv {

bool IsContainerModified(QWidget *container)
{
    if (const TWinControlLong *extension = TWinControlLong::Get(container); extension && extension->Modified)
        return true;
    for (QWidget *child : container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (IsContainerModified(child))
            return true;
    return false;
}

} // namespace qv
