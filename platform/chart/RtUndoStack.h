#pragma once
// TRtUndoStack: the chart's own view changes (zoom, pan, scroll, the settings dialog), newest first.

#include <QObject>
#include <deque>
#include <functional>

class TRtUndoStack : public QObject {
    Q_OBJECT
  public:
    explicit TRtUndoStack(QObject* owner = nullptr);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // At most this many steps are kept; the oldest are dropped.
    int Limit() const { return limit_; }
    void SetLimit(int steps);
    // Steps are always held in memory; the flag is kept for the form's definition.
    bool ToMemoryStream() const { return toMemoryStream_; }
    void SetToMemoryStream(bool on) { toMemoryStream_ = on; }

    int Count() const { return int(steps_.size()); }
    bool CanUndo() const { return !steps_.empty(); }
    // Records a step: restore puts back the state from before the change. Ignored while disabled.
    void Push(std::function<void()> restore);
    // Restores the newest step and drops it; nothing when empty.
    void Undo();
    void Clear();

  signals:
    void Changed();

  private:
    void DropBeyondLimit();

    std::deque<std::function<void()>> steps_;
    bool enabled_ = true;
    int limit_ = 20;
    bool toMemoryStream_ = true;
};
