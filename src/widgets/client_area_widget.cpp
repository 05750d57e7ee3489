/*
 * Derives child geometry afresh from stored rectangles whenever an area resizes, and lines up a
 * strip of labels from the left edge. Both classes let the base class handle the resize before
 * they move children, and both also lay out at once when a child is added.
 */
#include "widgets/client_area_widget.h"

#include <QFrame>
#include <QLabel>
#include <QResizeEvent>

#include "platform/qt_text.h"

namespace morvane {

void AnchoredClient::Place(QWidget* child, QRect design, unsigned anchors) {
  placements_.push_back({child, design, anchors});
  Apply(placements_.back());
}

void AnchoredClient::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (const Placement& placement : placements_) Apply(placement);
  if (after_resize_) after_resize_();
}

// Works from the design rectangle, not the current geometry, so repeated resizes don't add up. In
// an area 60 wider than designed, a child at left 300 moves to 360 if anchored right, or grows by
// 60 if anchored both left and right.
void AnchoredClient::Apply(const Placement& placement) const {
  const int dx = width() - design_.width();
  const int dy = height() - design_.height();
  QRect rect = placement.design;
  if (placement.anchors & kRight) {
    if (placement.anchors & kLeft) {
      rect.setWidth(rect.width() + dx);
    } else {
      rect.moveLeft(rect.left() + dx);
    }
  }
  if (placement.anchors & kBottom) {
    if (placement.anchors & kTop) {
      rect.setHeight(rect.height() + dy);
    } else {
      rect.moveTop(rect.top() + dy);
    }
  }
  placement.child->setGeometry(rect);
}

StatusPanels::StatusPanels(QWidget* parent, std::function<int(int bar_width)> first_width)
    : QWidget(parent), first_width_(std::move(first_width)) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QLabel* StatusPanels::Add(const char* name, const QString& text, int width) {
  auto* panel = Named(new QLabel(text, this), name);
  panel->setTextFormat(Qt::PlainText);  // captions come from the service
  panel->setAlignment(Qt::AlignCenter);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->resize(width, height());
  panels_.push_back(panel);
  Arrange();
  return panel;
}

QSize StatusPanels::sizeHint() const { return {0, fontMetrics().height() + 6}; }

void StatusPanels::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!panels_.empty() && parentWidget() != nullptr) {
    // Must come before Arrange, which reads this width back from the panel to place the ones after
    // it.
    panels_.front()->resize(first_width_(parentWidget()->width()), height());
  }
  Arrange();
}

void StatusPanels::Arrange() {
  int left = 0;
  for (QLabel* panel : panels_) {
    panel->setGeometry(left, 0, panel->width(), height());
    left += panel->width();
  }
}

}  // namespace morvane
