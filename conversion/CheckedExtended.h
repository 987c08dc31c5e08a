#pragma once
// Extended-precision (x87 80-bit) arithmetic that raises the run time's floating-point errors where
// the original FPU trapped: invalid operations, division by zero, and a store to double that
// overflows. Underflow, rounding and quiet NaN operands pass silently.

#include <cmath>

#include "Exceptions.h"

namespace CheckedExtended {

using Extended = long double;
static_assert(sizeof(Extended) >= 10 && __LDBL_MANT_DIG__ == 64, "needs the x87 extended format");

// The one rounding to double of a stored result.
inline double StoreDouble(Extended value) {
    const double stored = static_cast<double>(value);
    if (std::isinf(stored) && std::isfinite(value))
        RaiseOverflow();
    return stored;
}

// An infinite result from finite operands overflowed the extended range.
inline Extended Checked(Extended result, Extended a, Extended b) {
    if (std::isinf(result) && std::isfinite(a) && std::isfinite(b))
        RaiseOverflow();
    return result;
}

inline Extended Add(Extended a, Extended b) {
    if (std::isinf(a) && std::isinf(b) && std::signbit(a) != std::signbit(b))
        RaiseInvalidOp();
    return Checked(a + b, a, b);
}

inline Extended Subtract(Extended a, Extended b) {
    return Add(a, -b);
}

inline Extended Multiply(Extended a, Extended b) {
    if ((a == 0 && std::isinf(b)) || (std::isinf(a) && b == 0))
        RaiseInvalidOp();
    return Checked(a * b, a, b);
}

inline Extended Divide(Extended a, Extended b) {
    if (std::isinf(a) && std::isinf(b))
        RaiseInvalidOp();
    if (b == 0 && !std::isnan(a)) {
        if (a == 0)
            RaiseInvalidOp();
        RaiseZeroDivide();
    }
    return Checked(a / b, a, b);
}

// Natural logarithm; a NaN passes through.
inline Extended Ln(Extended x) {
    if (x < 0)
        RaiseInvalidOp();
    if (x == 0)
        RaiseZeroDivide();
    return std::log(x);
}

// The FPU's exponential splits x into integer and fraction parts, which fails for an infinite x.
inline Extended Exp(Extended x) {
    if (std::isinf(x))
        RaiseInvalidOp();
    const Extended e = std::exp(x);
    if (std::isinf(e))
        RaiseOverflow();
    return e;
}

// base^exponent for a non-integral exponent, as exp(exponent * ln(base)); the power function refuses
// a NaN operand.
inline Extended Power(Extended base, Extended exponent) {
    if (std::isnan(base) || std::isnan(exponent))
        RaiseInvalidOp();
    return Exp(Multiply(exponent, Ln(base)));
}

} // namespace CheckedExtended
