/*
 * Keeps restore callbacks in a deque, oldest at the front. Push appends and trims the front past
 * the limit, Undo pops the back and runs it, and Changed follows each recorded Push, each Undo and
 * each non-empty Clear.
 */
#include "RtUndoStack.h"

#include <algorithm>

TRtUndoStack::TRtUndoStack(QObject* owner) : QObject(owner) {}

void TRtUndoStack::SetEnabled(bool on) {
    enabled_ = on;
    if (!on)
        Clear();
}

void TRtUndoStack::SetLimit(int steps) {
    // Negative limits become 0, and at 0 Push records nothing.
    limit_ = std::max(steps, 0);
    DropBeyondLimit();
}

void TRtUndoStack::Push(std::function<void()> restore) {
    if (!enabled_ || limit_ == 0)
        return;
    steps_.push_back(std::move(restore));
    DropBeyondLimit();
    emit Changed();
}

void TRtUndoStack::Undo() {
    if (steps_.empty())
        return;
    std::function<void()> restore = std::move(steps_.back());
    steps_.pop_back();
    restore();
    emit Changed();
}

void TRtUndoStack::Clear() {
    if (steps_.empty())
        return;
    steps_.clear();
    emit Changed();
}

void TRtUndoStack::DropBeyondLimit() {
    while (int(steps_.size()) > limit_)
        steps_.pop_front();
}
