/*
 * Keeps one settings dialog for the current graph, created on the first Show and parented to the
 * graph's widget; each Show also rebuilds, reloads and raises it.
 */
#include "RtGraphSettingsTool.h"

#include "RtGraph2D.h"
#include "RtGraphSettingsDialog.h"

TRtGraphSettingsTool::TRtGraphSettingsTool(QObject* owner) : QObject(owner) {}

TRtGraphSettingsTool::~TRtGraphSettingsTool() {
    // The dialog belongs to the graph, not to the tool, so the tool deletes it itself.
    delete dialog_.data();
}

void TRtGraphSettingsTool::SetGraph(TRtGraph2D* graph) {
    if (graph == graph_)
        return;
    // The dialog is bound to the old graph; the next Show creates a new one.
    delete dialog_.data();
    graph_ = graph;
}

void TRtGraphSettingsTool::SetCaption(const QString& caption) {
    caption_ = caption;
    if (dialog_)
        dialog_->setWindowTitle(caption_);
}

void TRtGraphSettingsTool::Show() {
    if (!graph_)
        return;
    // One dialog for the tool's lifetime; closing it only hides it. It belongs to the graph's window.
    if (!dialog_)
        dialog_ = new TRtGraphSettingsDialog(graph_, graph_);
    dialog_->setWindowTitle(caption_);
    dialog_->Rebuild();
    dialog_->Reload();
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

QDialog* TRtGraphSettingsTool::Dialog() const {
    return dialog_.data();
}
