/*
 * Raises the floating-point exceptions with their fixed messages, and builds error messages capped
 * at MaxMessageBytes by cutting only the outside text at a UTF-8 boundary and marking the cut with
 * an ellipsis.
 */
#include "Exceptions.h"

#include <algorithm>

void RaiseOverflow() {
    throw EOverflow("Floating point overflow");
}

void RaiseZeroDivide() {
    throw EZeroDivide("Floating point division by zero");
}

void RaiseInvalidOp() {
    throw EInvalidOp("Invalid floating point operation");
}

std::string BoundedMessage(std::string_view before, std::string_view text, std::string_view after) {
    constexpr std::string_view Ellipsis = "\xE2\x80\xA6";
    const std::size_t fixed = before.size() + after.size();
    const bool cut = fixed + text.size() > MaxMessageBytes;
    std::size_t kept = text.size();
    if (cut) {
        // Leaves room for before, after and the three-byte ellipsis; when those alone reach the
        // limit, kept becomes 0.
        kept = MaxMessageBytes - std::min(MaxMessageBytes, fixed + Ellipsis.size());
        // Backs up past continuation bytes so that the cut falls before a lead byte.
        while (kept > 0 && (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80)
            --kept;
    }
    std::string message;
    message.reserve(fixed + kept + (cut ? Ellipsis.size() : 0));
    message.append(before).append(text.substr(0, kept));
    if (cut)
        message.append(Ellipsis);
    return message.append(after);
}
