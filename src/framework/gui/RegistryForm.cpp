/*
 * Reads and writes a registry record through the form's descriptor, and each override falls back
 * to TXForm's own step when the descriptor is not a registry one. Loading feeds each component
 * from the descriptor's current fields, or from a record loaded by Id. Saving clears the target
 * list, stores each component into it, assigns a key if the form has none, lets BeforeSaveFields
 * adjust the list and then writes it under Id. Validation adds a uniqueness check in pass 2.
 */
#include "framework/gui/RegistryForm.h"

#include "framework/gui/ControlHelpers.h"
#include "framework/gui/FormComponents.h"
#include "framework/store/RegistryObjectDescriptor.h"
#include "framework/text/Translation.h"

namespace qv {

TRegistryForm::TRegistryForm(QWidget *parent) : TXForm(parent) {}

TRegistryObjectDescriptor *TRegistryForm::RegistryDescriptor() const
{
    return dynamic_cast<TRegistryObjectDescriptor *>(Descriptor);
}

void TRegistryForm::LoadControls()
{
    TRegistryObjectDescriptor *descriptor = RegistryDescriptor();
    if (!descriptor) {
        TXForm::LoadControls();
        return;
    }
    TStringList loaded;
    // A record that does not load (and a new object, which has none) shows
    // the kind's defaults.
    if (!descriptor->HasCurrent())
        descriptor->LoadFields(loaded, Id);
    // HasCurrent is asked again rather than reused, so whichever list the descriptor holds after
    // LoadFields is the one read.
    const TStringList &source = descriptor->HasCurrent() ? *descriptor->CurrentFields : loaded;
    for (QWidget *component : FormComponents(this))
        LoadControl(component, source);
    AfterLoadControls(source);
}

void TRegistryForm::LoadControl(QWidget *component, const TStringList &source)
{
    TRegistryObjectDescriptor *descriptor = RegistryDescriptor();
    if (!descriptor) {
        TXForm::LoadControl(component, source);
        return;
    }
    const std::string field = GetControlFieldName(component);
    if (!field.empty())
        SetControlValue(component, descriptor->GetFieldValue(field, source), true);
}

void TRegistryForm::SaveObject()
{
    TRegistryObjectDescriptor *descriptor = RegistryDescriptor();
    if (!descriptor) {
        TXForm::SaveObject();
        return;
    }
    TStringList created;
    // With a current record, the controls are written straight into it, so the descriptor's
    // current fields match what was saved.
    TStringList &target = descriptor->HasCurrent() ? *descriptor->CurrentFields : created;
    target.Clear();
    for (QWidget *component : FormComponents(this))
        StoreControl(component, target, false);
    // Drawn once: a save that failed is retried under the same key.
    if (Id.empty())
        Id = NewRegistryId(descriptor->Key, 16);
    // Runs after the key is drawn, so it sees the final Id.
    BeforeSaveFields(target);
    descriptor->SaveFields(target, Id);
}

void TRegistryForm::StoreControl(QWidget *component, TStringList &target, bool onlyModified)
{
    TRegistryObjectDescriptor *descriptor = RegistryDescriptor();
    if (!descriptor) {
        TXForm::StoreControl(component, target, onlyModified);
        return;
    }
    const std::string field = GetControlFieldName(component);
    if (!field.empty() && IsControlStored(component))
        descriptor->SetField(field, GetControlValue(component), target);
}

void TRegistryForm::ValidateControl(QWidget *control, int pass)
{
    TXForm::ValidateControl(control, pass);
    TRegistryObjectDescriptor *descriptor = RegistryDescriptor();
    // The base checks have already run for every pass. Uniqueness is checked only in pass 2, and a
    // disabled control is skipped unless ValidateDisabled is set.
    if (pass != 2 || !descriptor || (!control->isEnabled() && !ValidateDisabled))
        return;
    const TWinControlLong *extension = TWinControlLong::Get(control);
    // A control with no extension, one not marked Unique, or one holding no value is never checked
    // for uniqueness.
    if (!extension || !extension->Unique || !ControlHasValue(control))
        return;
    if (!descriptor->IsUnique(GetControlFieldName(control), GetControlValue(control), Id))
        RaiseControlError(control,
                          TranslateFmt("This %field% is already used.", {{"field", GetControlCaption(control)}}));
}

} // namespace qv
