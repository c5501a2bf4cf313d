#pragma once
// A test that cannot run on this machine (no virtual display, no fonts, no zbarimg) skips when
// a developer runs it, and fails under scripts/check, which sets QA_NO_SKIPS: the check must not
// go green having tested less. Use it where GTEST_SKIP would go:
//     if (!display) QA_SKIP() << "no virtual display: " << why;

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace qa::test {

inline bool skipsFail() {
    const char* noSkips = std::getenv("QA_NO_SKIPS");
    return noSkips != nullptr && *noSkips != '\0' && std::string_view(noSkips) != "0";
}

inline ::testing::TestPartResult::Type skipOrFailure() {
    return skipsFail() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip;
}

inline const char* skipNotice() { return skipsFail() ? "cannot run here, and QA_NO_SKIPS is set" : ""; }

}  // namespace qa::test

#define QA_SKIP() return GTEST_MESSAGE_(::qa::test::skipNotice(), ::qa::test::skipOrFailure())
