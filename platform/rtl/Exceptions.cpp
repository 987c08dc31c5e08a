#include "Exceptions.h"

void RaiseOverflow() {
    throw EOverflow("Floating point overflow");
}

void RaiseZeroDivide() {
    throw EZeroDivide("Floating point division by zero");
}

void RaiseInvalidOp() {
    throw EInvalidOp("Invalid floating point operation");
}
