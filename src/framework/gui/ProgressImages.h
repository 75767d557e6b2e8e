#pragma once

#include <QIcon>

#include <vector>

namespace qv {

// Images of a list of steps or log lines, indexed by state or level.
using TImageList = std::vector<QIcon>;

// The step state images of the progress window, 16 x 16, indexed by
// TStepState: running, done, failed, clean-up running, clean-up done,
// skipped. Log rows show the image of their level (1 success, 2 error).
const TImageList &ProgressStateImages();

} // namespace qv
