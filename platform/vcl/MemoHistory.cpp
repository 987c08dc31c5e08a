/*
 * Edits go onto undo_, oldest dropped beyond Depth; a new record empties redo_, and undo and redo
 * move one edit between the stacks.
 */
#include "MemoHistory.h"

#include <utility>

void MemoHistory::Record(MemoEdit edit) {
    redo_.clear();
    if (edit.typing && edit.removed.isEmpty() && !undo_.empty()) {
        MemoEdit& last = undo_.back();
        // Typing "b" right after a typed "a" extends that edit to "ab"; a run ending in a break is
        // not extended.
        if (last.typing && !last.inserted.endsWith(QLatin1Char('\n')) &&
            PositionAfter(last.at, last.inserted) == edit.at) {
            last.inserted += edit.inserted;
            return;
        }
    }
    undo_.push_back(std::move(edit));
    if (undo_.size() > Depth)
        undo_.pop_front();
}

std::optional<MemoEdit> MemoHistory::TakeUndo() {
    if (undo_.empty())
        return std::nullopt;
    MemoEdit edit = std::move(undo_.back());
    undo_.pop_back();
    // An undone edit loses typing, so once redone, later typing never merges into it.
    edit.typing = false;
    redo_.push_back(edit);
    return edit;
}

std::optional<MemoEdit> MemoHistory::TakeRedo() {
    if (redo_.empty())
        return std::nullopt;
    MemoEdit edit = std::move(redo_.back());
    redo_.pop_back();
    undo_.push_back(edit);
    return edit;
}

void MemoHistory::Clear() {
    undo_.clear();
    redo_.clear();
}
