// What each guard answers for what its body throws: the three results an
// exception can become, and the body's own answer when it throws nothing.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "common/fault_guard.h"

namespace dfe {
namespace {

int32_t throwsOther() { throw std::runtime_error("not ours to pass on"); }
int32_t throwsNoMemory() { throw std::bad_alloc(); }
int32_t answers() { return DFE_KIND_BUFFER; }

TEST(FaultGuard, AnEntryPointAnswersFourForAnyOtherException) {
    EXPECT_EQ(callResultOf(throwsOther), DFE_FAULT_INTERNAL_ERROR);
    EXPECT_EQ(callResultOf(throwsNoMemory), DFE_FAULT_INSUFFICIENT_MEMORY);
    EXPECT_EQ(callResultOf(answers), DFE_KIND_BUFFER);
}

TEST(FaultGuard, AFieldAnswersSixteenForAnyOtherException) {
    EXPECT_EQ(fieldResultOf(throwsOther), DFE_FAULT_ENGINE_FAILED);
    EXPECT_EQ(fieldResultOf(throwsNoMemory), DFE_FAULT_INSUFFICIENT_MEMORY);
    EXPECT_EQ(fieldResultOf(answers), DFE_KIND_BUFFER);
}

TEST(FaultGuard, IgnoringExceptionsLetsNothingOut) {
    bool ran = false;
    ignoringExceptions([&] {
        ran = true;
        throwsOther();
    });
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace dfe
