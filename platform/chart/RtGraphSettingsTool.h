#pragma once
// TRtGraphSettingsTool: opens the chart's settings dialog (modeless; created on the first Show, shown
// again on later ones). Per axis it offers the caption, Start, Stop and the two range modes; each
// change applies at once and is one step of the graph's undo stack.

#include <QObject>
#include <QPointer>
#include <QString>

class QDialog;
class TRtGraph2D;
class TRtGraphSettingsDialog;

class TRtGraphSettingsTool : public QObject {
    Q_OBJECT
  public:
    explicit TRtGraphSettingsTool(QObject* owner = nullptr);
    ~TRtGraphSettingsTool() override;

    TRtGraph2D* Graph() const { return graph_; }
    void SetGraph(TRtGraph2D* graph);
    // The dialog's title.
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);

    // Stored: the dialog offers the same pages whatever they say.
    bool ExtendedAxisOptions() const { return extendedAxisOptions_; }
    void SetExtendedAxisOptions(bool on) { extendedAxisOptions_ = on; }
    bool ExtendedBarLabelOptions() const { return extendedBarLabelOptions_; }
    void SetExtendedBarLabelOptions(bool on) { extendedBarLabelOptions_ = on; }
    bool InteractiveCalculationRanges() const { return interactiveCalculationRanges_; }
    void SetInteractiveCalculationRanges(bool on) { interactiveCalculationRanges_ = on; }
    bool ShowFitCovariance() const { return showFitCovariance_; }
    void SetShowFitCovariance(bool on) { showFitCovariance_ = on; }
    bool ShowOutliersSupport() const { return showOutliersSupport_; }
    void SetShowOutliersSupport(bool on) { showOutliersSupport_ = on; }
    bool ZoomScrollPanningOptions() const { return zoomScrollPanningOptions_; }
    void SetZoomScrollPanningOptions(bool on) { zoomScrollPanningOptions_ = on; }

    // Shows (and raises) the dialog for Graph; returns at once. Nothing without a graph.
    void Show();
    // The dialog, once the first Show has created it.
    QDialog* Dialog() const;

  private:
    QPointer<TRtGraph2D> graph_;
    QPointer<TRtGraphSettingsDialog> dialog_;
    QString caption_;
    bool extendedAxisOptions_ = false;
    bool extendedBarLabelOptions_ = false;
    bool interactiveCalculationRanges_ = true;
    bool showFitCovariance_ = false;
    bool showOutliersSupport_ = false;
    bool zoomScrollPanningOptions_ = false;
};
