#pragma once

#include "framework/gui/XForm.h"

#include <functional>
#include <memory>

class QWidget;

namespace qv {

// The edit form of a kind of stored object, as its descriptor names it: how
// to create one window that edits one object. The descriptor's window
// operations (DescriptorWindows.h) set its mode and show it.
struct TFormClass {
    std::function<std::unique_ptr<TXForm>(QWidget *owner)> Create;
};

// The form class of form type T (constructed from its owner).
template <typename T> TFormClass FormClassOf()
{
    return {[](QWidget *owner) -> std::unique_ptr<TXForm> { return std::make_unique<T>(owner); }};
}

} // namespace qv
