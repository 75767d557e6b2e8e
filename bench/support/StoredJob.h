#pragma once
// A job record for whole runs of the program: one source, one action, errors
// logged only.

#include "engine/Job.h"

#include <string>

namespace bench {

inline void storeJob(const std::string &key, const qv::TStringList &source, const qv::TStringList &action)
{
    qv::TJob jobs;
    qv::TStringList fields;
    jobs.SetField("Name", key, fields);
    jobs.SetField("LogLevel", "1", fields);
    jobs.SetField("Sources", jobs.ListToString({source}), fields);
    jobs.SetField("Actions", jobs.ListToString({action}), fields);
    jobs.SaveFields(fields, key);
}

} // namespace bench
