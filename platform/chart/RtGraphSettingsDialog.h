#pragma once
// The settings dialog of a TRtGraph2D: per axis its caption, Start, Stop and the two range modes.
// Every change applies at once as one undo step of the graph.

#include <QDialog>
#include <QPointer>
#include <vector>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QVBoxLayout;
class TRtAxis;
class TRtGraph2D;

class TRtGraphSettingsDialog : public QDialog {
    Q_OBJECT
  public:
    TRtGraphSettingsDialog(TRtGraph2D* graph, QWidget* parent);

    // Rows for the graph's axes as they are now (when axes came or went since).
    void Rebuild();
    // Fields from the axes, except one the user is typing in.
    void Reload();

  private:
    struct AxisRow {
        QPointer<TRtAxis> axis;
        QGroupBox* group;
        QLineEdit* caption;
        QLineEdit* start;
        QLineEdit* stop;
        QComboBox* startEnd;
        QComboBox* stopEnd;
    };
    void AddRow(TRtAxis* axis, int index);
    void ApplyCaption(const AxisRow& row);
    void ApplyValue(const AxisRow& row, bool start);
    void ApplyMode(const AxisRow& row, bool start);

    QPointer<TRtGraph2D> graph_;
    QVBoxLayout* axesLayout_;
    QWidget* axesPage_ = nullptr;
    std::vector<AxisRow> rows_;
};
