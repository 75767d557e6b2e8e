#pragma once

#include "engine/ActionThread.h"

#include <cstdint>
#include <ctime>
#include <string>

namespace qv {

// The date action's own values, as stored with the item.
struct TDateSettings {
    // Which of the file's times to set. Creation is off unless chosen: it
    // cannot be set here, and every file's log line would say so.
    bool Creation = false;
    bool Modification = true;
    bool Access = true;
    // "1" a fixed date and time, "2" relative to now, "3" a shift of each of
    // the file's own times.
    std::string Type = "1";
    // The fixed moment in local time: day numbers with "." (or date and time
    // text as the user's settings write it).
    std::string Date, Time;
    // Relative to now: whole days and hours, "-1" backwards, "1" forward.
    std::string Days, Hours, Direction = "-1";
    // The shift of the file's own times, likewise.
    std::string ShiftDays, ShiftHours, ShiftDirection = "-1";

    static TDateSettings FromValues(const TStringList &values);
};

// Action type 5: sets the modification and access times of each file that
// passes the filter to a fixed moment, to a moment relative to now, or
// shifts them. Creation times cannot be set here: the log line says so.
class TDateActionThread : public TActionThread {
public:
    using TActionThread::TActionThread;

    TDateSettings Settings;

    void Init() override;
    // Throws EConvertError when a value the date type uses does not convert.
    void LoadFromValues(const TStringList &values, const TStringList &constants) override;
    void ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                     const std::string &subfolder, std::int64_t size, TDateTime date, int attr) override;
    // A shift reads the file's times itself, to the nanosecond.
    unsigned ProcessFields() const override { return ListNames; }

    // Throws EConvertError as LoadFromValues does.
    void Setup(const std::string &folder, const TStringList &filterValues, const TStringList &constants,
               bool deleteSource, int itemType, bool includeSubfolders, bool keepFolderStructure,
               bool keepRootFolder, const TDateSettings &settings);

private:
    // The new modification and access times of one file.
    struct NewTimes {
        timespec Modified{}, Accessed{};
    };
    // Throws FileError when a shift cannot read the file's times.
    NewTimes newTimesOf(const std::string &path) const;
    // The error text of a failed change; "" when it is done.
    std::string changeTimes(const std::string &path, TFileRecord *record);

    // From the settings, converted once: the fixed moment (type 1), or the
    // seconds a relative date or a shift moves by (types 2 and 3). No type
    // of these: nothing is changed.
    int type_ = 0;
    timespec fixed_{};
    std::int64_t shiftSeconds_ = 0;
};

} // namespace qv
