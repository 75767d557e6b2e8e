#pragma once

#include "framework/text/TranslationTable.h"

namespace qv {

// The tables the layer is built with.
void FillBuiltInEnglish(TTranslationTable &table);
void FillBuiltInHungarian(TTranslationTable &table);

} // namespace qv
