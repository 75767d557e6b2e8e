#pragma once

class QAbstractItemView;
class QComboBox;

namespace qv {

class TRegistryObjectDescriptor;

// Fills a combo box with the stored objects of a kind that pass its
// extension's filter: the kind's none entry first (no id), then the objects
// sorted by their text, each with its id as item data.
void FillComboBox(QComboBox *combo, TRegistryObjectDescriptor &descriptor);
// Fills a list view with the kind's columns (their widths, at least 20) and
// the stored objects that pass its extension's filter, sorted by the list's
// sort code.
void FillListView(QAbstractItemView *view, TRegistryObjectDescriptor &descriptor);

} // namespace qv
