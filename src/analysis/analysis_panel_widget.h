#pragma once

// The floating panel that carries the analysis tree. Holding a mouse button on its free area
// drags it around inside its parent; its hint shows over that free area only.

#include <QFrame>
#include <QPoint>

class QTreeWidgetItem;

namespace morvane {

// The number of a tree node's ancestors: 0 for a group, 1 for a category, 2 for a train.
int NodeLevel(const QTreeWidgetItem* node);

class AnalysisPanelWidget final : public QFrame {
  Q_OBJECT

 public:
  explicit AnalysisPanelWidget(QWidget* parent);

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool dragging_ = false;
  QPoint grab_offset_;  // where the panel was taken hold of, in its own coordinates
};

}  // namespace morvane
