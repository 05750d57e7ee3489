#include "analysis/analysis_panel_widget.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QTreeWidgetItem>
#include <algorithm>

namespace morvane {

int NodeLevel(const QTreeWidgetItem* node) {
  int level = 0;
  for (const QTreeWidgetItem* up = node->parent(); up != nullptr; up = up->parent()) ++level;
  return level;
}

AnalysisPanelWidget::AnalysisPanelWidget(QWidget* parent) : QFrame(parent) {}

bool AnalysisPanelWidget::event(QEvent* event) {
  // A child without a hint of its own passes the hint request up to here; the drag hint is not
  // meant for the tree or the buttons.
  if (event->type() == QEvent::ToolTip &&
      childAt(static_cast<QHelpEvent*>(event)->pos()) != nullptr) {
    QToolTip::hideText();
    event->accept();
    return true;
  }
  return QFrame::event(event);
}

void AnalysisPanelWidget::mousePressEvent(QMouseEvent* event) {
  // Presses that a child passed on (a group box frame, say) do not start a drag.
  if (childAt(event->position().toPoint()) != nullptr || parentWidget() == nullptr) {
    event->ignore();
    return;
  }
  dragging_ = true;
  grab_offset_ = event->position().toPoint();
  event->accept();
}

void AnalysisPanelWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    event->ignore();
    return;
  }
  const QWidget* area = parentWidget();
  const QPoint wanted = area->mapFromGlobal(event->globalPosition().toPoint()) - grab_offset_;
  const int x = std::clamp(wanted.x(), 0, std::max(0, area->width() - width()));
  const int y = std::clamp(wanted.y(), 0, std::max(0, area->height() - height()));
  move(x, y);
  event->accept();
}

void AnalysisPanelWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_) {
    event->ignore();
    return;
  }
  dragging_ = false;
  event->accept();
}

}  // namespace morvane
