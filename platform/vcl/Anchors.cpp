/*
 * Keeps a widget's chosen edges at fixed distances from the matching edges of its parent.
 * SetAnchors deletes any AnchorKeeper already among the control's children, then creates a new
 * one. The keeper records all four distances from the control's geometry and its parent's size at
 * that moment and filters the parent's events. On each parent Resize, Apply works out the
 * horizontal and vertical spans by the same rule and sets the control's geometry.
 */
#include "Anchors.h"

#include <algorithm>

#include <QEvent>
#include <QWidget>

namespace {

// Lives as a child of the control and watches the control's parent; Qt drops the filter with it.
class AnchorKeeper : public QObject {
  public:
    AnchorKeeper(QWidget* control, unsigned anchors)
        : QObject(control), control_(control), anchors_(anchors) {
        setObjectName(QStringLiteral("AnchorKeeper"));
        QWidget* parent = control->parentWidget();
        const QRect geometry = control->geometry();
        left_ = geometry.x();
        top_ = geometry.y();
        // Example: a parent of width 400 and a control at x 10 with width 100 give right_ = 400 -
        // 110 = 290.
        right_ = parent->width() - (geometry.x() + geometry.width());
        bottom_ = parent->height() - (geometry.y() + geometry.height());
        parent->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && watched == control_->parentWidget())
            Apply();
        // Returning false lets the parent still handle its own resize.
        return false;
    }

  private:
    static void Span(bool nearAnchored, bool farAnchored, int nearDistance, int farDistance, int parentExtent,
                     int& position, int& extent) {
        // Example with parentExtent 500, nearDistance 10, farDistance 290 and extent 100: both
        // anchored gives position 10 and extent 200. Far only gives position 500 - 290 - 100 =
        // 110. Near only gives position 10 with the extent unchanged.
        if (nearAnchored && farAnchored) {
            position = nearDistance;
            extent = parentExtent - nearDistance - farDistance;
        } else if (farAnchored) {
            position = parentExtent - farDistance - extent;
        } else {
            position = nearDistance;
        }
    }

    void Apply() {
        const QWidget* parent = control_->parentWidget();
        int x = 0;
        int y = 0;
        int width = control_->width();
        int height = control_->height();
        Span(anchors_ & akLeft, anchors_ & akRight, left_, right_, parent->width(), x, width);
        Span(anchors_ & akTop, anchors_ & akBottom, top_, bottom_, parent->height(), y, height);
        // A parent smaller than the two kept distances yields a negative extent, which is set as
        // 0.
        control_->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
    }

    QWidget* control_;
    unsigned anchors_;
    int left_;
    int top_;
    int right_;
    int bottom_;
};

} // namespace

void SetAnchors(QWidget* control, unsigned anchors) {
    const QObjectList children = control->children();
    // The loop runs over a copy of the child list taken before any keeper is deleted.
    for (QObject* child : children)
        if (auto* keeper = dynamic_cast<AnchorKeeper*>(child))
            delete keeper;
    // Without a parent, no keeper is made, but any earlier one has still been removed.
    if (control->parentWidget())
        new AnchorKeeper(control, anchors);
}
