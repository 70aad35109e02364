// Linked into every test executable that shows windows: a modal loop that a
// test left unanswered (vcl::DialogScript) fails the running test instead of
// passing for a cancel nobody gave.
#include <gtest/gtest.h>

#include "vcl/DialogScript.h"

namespace {
[[maybe_unused]] const bool installed = [] {
    vcl::DialogScript::setFailureReporter([](const std::string& what) { ADD_FAILURE() << "DialogScript: " << what; });
    return true;
}();
}  // namespace
