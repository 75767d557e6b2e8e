#pragma once

#include "framework/gui/XForm.h"
#include "platform/StringList.h"

#include <array>
#include <string>

class QGroupBox;

namespace qv {

// The dialog that edits a file filter: the 29 filter values of an item
// (engine/FileFilterFields.h names the control of each). Its attribute and
// date parts exist only for callers that test attributes and dates; the
// values of a part that is not shown are left alone.
//
// A value whose control the user left as it was loaded keeps its text
// exactly (a time of day a time edit cannot hold to the last digit, a number
// written in another form); any other is written as its control gives it, and
// an empty text removes the value.
class TfrmFileFilter : public TXForm {
    Q_OBJECT
public:
    // F1 opens the help page of this context.
    static constexpr int HelpContext = 8;

    explicit TfrmFileFilter(QWidget *parent = nullptr);

    // Edits the filter stored in values under prefix; true when confirmed.
    static bool EditFilter(TStringList &values, bool matchFolderAndFile, bool useAttributes, bool useDate,
                           const std::string &prefix = "");

    // Shows the filter of values (under prefix) with the parts the flags ask
    // for; the first show loads it, so values must live until then.
    void Prepare(const TStringList &values, bool matchFolderAndFile, bool useAttributes, bool useDate,
                 const std::string &prefix);
    // Writes the shown parts' values back into values (under the prefix).
    void WriteBack(TStringList &values);

    void LoadControls() override;
    // The name mask's pattern follows the mode; then the usual checks.
    void ValidateControl(QWidget *control, int pass) override;
    // The per-control checks, then those between controls: the size bounds'
    // order, at least one attribute wish, the date bounds' order.
    void ValidateAll() override;

    // Whether the name mask is matched against folder and file name.
    bool MatchFolderAndFile = false;

    QGroupBox *gbxFilename;
    QGroupBox *gbxSize;
    QGroupBox *gbxAttributes;
    QGroupBox *gbxDate;
    QGroupBox *gbxDateFrom;
    QGroupBox *gbxDateTo;

private:
    struct LoadedValue {
        bool shown = false;
        // The text the control took, empty when it could not take it.
        std::string text;
        // What the control gave right after loading.
        std::string reading;
    };

    void buildNameGroup();
    void buildSizeGroup();
    void buildAttributeGroup();
    QGroupBox *buildDateBound(const char *bound, const char *caption);
    void addRules();
    bool sectionShown(int index) const;
    QWidget *control(const std::string &field) const;
    std::string reading(const std::string &field);
    void loadValue(int index);
    void checkSizeOrder();
    void checkAttributeWishes();
    void checkDateOrder();

    const TStringList *values_ = nullptr;
    std::string prefix_;
    bool useAttributes_ = true;
    bool useDate_ = true;
    std::array<LoadedValue, 29> loaded_;
};

} // namespace qv
