#pragma once

#include "framework/gui/XForm.h"

namespace qv {

class TRegistryObjectDescriptor;

// The edit form of a kind stored in the registry (jobs, accounts): loads the
// object's record into the bound controls and saves the bound controls back
// as the whole record, under the form's Id; a new object (or a duplicate) gets
// its 16-letter key on its first save and keeps it.
//
// The stored record holds exactly the values of the bound, stored controls
// plus what BeforeSaveFields adds: any other value it had is dropped. A
// control whose extension is Unique is refused when another object of the
// kind holds the same value ("This %field% is already used."); the object
// itself is left out by its Id, so a duplicate, which has no Id yet, must
// change the value.
//
// Without a registry descriptor the form behaves as the plain bound form.
class TRegistryForm : public TXForm {
    Q_OBJECT
public:
    explicit TRegistryForm(QWidget *parent = nullptr);

    void LoadControls() override;
    void LoadControl(QWidget *component, const TStringList &source) override;
    void SaveObject() override;
    // onlyModified plays no part: a record is always written whole.
    void StoreControl(QWidget *component, TStringList &target, bool onlyModified) override;
    void ValidateControl(QWidget *control, int pass) override;

protected:
    TRegistryObjectDescriptor *RegistryDescriptor() const;
};

} // namespace qv
