#pragma once

// A client area that keeps each anchored child at its design distances from the edges it is
// anchored to, as the area grows or shrinks from its design size; and a status bar's strip of
// panels.

#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;

namespace morvane {

enum Anchor : unsigned { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };

class AnchoredClient final : public QWidget {
 public:
  AnchoredClient(QWidget* parent, QSize design) : QWidget(parent), design_(design) {}

  // design: the child's place at the design size; anchors: a combination of Anchor values.
  void Place(QWidget* child, QRect design, unsigned anchors);

  // Runs after every size change, once the anchored children are in place.
  void AfterResize(std::function<void()> rules) { after_resize_ = std::move(rules); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Placement {
    QWidget* child;
    QRect design;
    unsigned anchors;
  };

  void Apply(const Placement& placement) const;

  QSize design_;
  std::vector<Placement> placements_;
  std::function<void()> after_resize_;
};

// A status bar's panels side by side at their own widths, each in a sunken frame that draws the
// divider. The strip asks for no width of its own: a bar narrower than the panels cuts the last
// one off instead of holding the window wider than it is.
class StatusPanels final : public QWidget {
 public:
  // first_width: the first panel's width for a bar of the given width, set whenever the bar
  // changes size.
  StatusPanels(QWidget* parent, std::function<int(int bar_width)> first_width);

  QLabel* Add(const char* name, const QString& text, int width);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Arrange();

  std::function<int(int)> first_width_;
  std::vector<QLabel*> panels_;
};

}  // namespace morvane
