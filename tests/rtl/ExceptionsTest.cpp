/*
 * Checks that the floating-point raise functions throw subclasses of EMathError carrying their own
 * class names and fixed messages. It also checks that a declared exception class reports its name
 * and message through an Exception reference.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Exceptions.h"

TEST(ExceptionsTest, FloatingPointErrorsCarryTheRunTimeMessages) {
    const struct {
        void (*raise)();
        const char* className;
        const char* message;
    } cases[] = {
        {RaiseOverflow, "EOverflow", "Floating point overflow"},
        {RaiseZeroDivide, "EZeroDivide", "Floating point division by zero"},
        {RaiseInvalidOp, "EInvalidOp", "Invalid floating point operation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        try {
            c.raise();
        } catch (const EMathError& e) {
            EXPECT_STREQ(e.ClassName(), c.className);
            EXPECT_STREQ(e.what(), c.message);
            // Skips the failure below, which is reached only when raise returns without throwing.
            continue;
        }
        ADD_FAILURE() << "not raised as EMathError";
    }
}

TEST(ExceptionsTest, DeclaredClassesNameThemselves) {
    const EWriteError error("disk full");
    const Exception& base = error;
    EXPECT_STREQ(base.ClassName(), "EWriteError");
    EXPECT_EQ(base.Message, "disk full");
    // The cast succeeds only if EWriteError derives from EStreamError.
    EXPECT_NE(dynamic_cast<const EStreamError*>(&base), nullptr);
    EXPECT_STREQ(Exception("x").ClassName(), "Exception");
}
