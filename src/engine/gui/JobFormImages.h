#pragma once

#include "framework/gui/ProgressImages.h"

namespace qv {

// The images of the item kinds, indexed by their type numbers: beside each
// source and action in the job editor's lists and in its New menus.
const TImageList &SourceTypeImages();
const TImageList &ActionTypeImages();

} // namespace qv
