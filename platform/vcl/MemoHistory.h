#pragma once
// The memo's undo: the user's own edits, newest last.

#include <cstddef>
#include <deque>
#include <optional>

#include <QString>

#include "MemoLines.h"

// At `at`, `removed` gave way to `inserted` (both with LF breaks).
struct MemoEdit {
    TextPosition at;
    QString removed;
    QString inserted;
    bool typing = false;
};

class MemoHistory {
  public:
    // Weeks of a run must not pile up edits without end.
    static constexpr std::size_t Depth = 100;

    // Consecutive typed characters of one line become one edit. Drops what could be redone.
    void Record(MemoEdit edit);
    std::optional<MemoEdit> TakeUndo();
    std::optional<MemoEdit> TakeRedo();
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    void Clear();

  private:
    std::deque<MemoEdit> undo_;
    std::deque<MemoEdit> redo_;
};
