/*
 * The program's own lines go into the Hungarian and English tables only on the first call, through
 * the static initializer, yet every call selects English.
 */
#include "engine/ProgramLanguage.h"

#include "framework/text/Translation.h"

namespace qv {

void SetupProgramLanguage()
{
    static const bool done = [] {
        ApplicationLanguages().Language("hu").Add("insert", "új");
        TTranslationTable &en = ApplicationLanguages().Language("en");
        en.Add("insert", "new");
        en.Add("modify", "edit");
        en.Add("modify %object%", "edit %object%");
        return true;
    }();
    (void)done;
    SetCurrentLanguage("en");
}

} // namespace qv
