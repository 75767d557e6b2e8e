/*
 * Queues boxes with Expect and checks each box ShowMessageDialog is asked to show against the
 * front of the queue. The destructor reports any boxes still queued as failures. A mismatching
 * expectation is consumed all the same, so one wrong box does not shift every later check.
 */
#include "ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace qvtest {

const char *KindName(qv::TMessageKind kind)
{
    switch (kind) {
    case qv::TMessageKind::Warning:
        return "warning";
    case qv::TMessageKind::Error:
        return "error";
    case qv::TMessageKind::Information:
        return "information";
    case qv::TMessageKind::Confirmation:
        return "confirmation";
    }
    // Reached only for a value outside the four listed kinds.
    return "?";
}

ScriptedPrompts::~ScriptedPrompts()
{
    for (const Expected &box : expected_)
        ADD_FAILURE() << "expected " << KindName(box.kind) << " box never shown: \"" << box.text << '"';
}

ScriptedPrompts &ScriptedPrompts::Expect(qv::TMessageKind kind, std::string text, int answer)
{
    expected_.push_back({kind, std::move(text), answer});
    return *this;
}

int ScriptedPrompts::ShowMessageDialog(const std::string &text, qv::TMessageKind kind, qv::TMessageButtons buttons)
{
    // Recorded before any check, so shown includes unexpected and mismatching boxes too.
    shown.push_back({kind, text, buttons});
    if (expected_.empty()) {
        ADD_FAILURE() << "unexpected " << KindName(kind) << " box: \"" << text << '"';
        return qv::ModalCancel;
    }
    // Copied, not referenced, because pop_front would destroy the front element.
    const Expected next = expected_.front();
    expected_.pop_front();
    if (next.kind != kind || next.text != text) {
        ADD_FAILURE() << "expected " << KindName(next.kind) << " box \"" << next.text << "\", got "
                      << KindName(kind) << " box \"" << text << '"';
        return qv::ModalCancel;
    }
    return next.answer;
}

} // namespace qvtest
