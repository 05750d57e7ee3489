#pragma once

// Gives a top-level window its outer size, frame included, and places the frame. The frame the
// window manager draws is known only once the window is on screen, so the fit happens at the
// first expose, and once more if a frame shows up later.

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <functional>

class QWidget;

namespace morvane {

class OuterFrameFit final : public QObject {
 public:
  // place gets the outer size and gives the frame's top-left corner on the screen. With
  // outer_is_minimum the window is never made smaller than that, frame included.
  OuterFrameFit(QWidget* window, QSize outer, std::function<QPoint(QSize)> place, bool outer_is_minimum = false);

  // From the window's showEvent: fits the first showing only.
  void Showing();
  // Before the first fit: the outer size and frame position to start at, in place of those given
  // to the constructor; a minimum stays the constructor's size.
  void StartAt(QSize outer, QPoint frame_position);
  // Before the first fit: the window is maximised once it has its normal place, so that the
  // window manager brings it back there.
  void MaximizeAtFit() { maximize_ = true; }
  // The frame's margins at the last fit, where the window had its normal frame; none before.
  QMargins FittedMargins() const { return fitted_margins_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Fit();

  QWidget* window_;
  QSize outer_;
  std::function<QPoint(QSize)> place_;
  QSize minimum_;  // empty: none
  bool fitted_ = false;
  bool fitted_with_frame_ = false;
  bool maximize_ = false;
  QMargins fitted_margins_;
};

}  // namespace morvane
