#include "platform/outer_frame.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace morvane {

OuterFrameFit::OuterFrameFit(QWidget* window, QSize outer, std::function<QPoint(QSize)> place, bool outer_is_minimum)
    : QObject(window), window_(window), outer_(outer), place_(std::move(place)), minimum_(outer_is_minimum ? outer : QSize()) {}

void OuterFrameFit::StartAt(QSize outer, QPoint frame_position) {
  outer_ = outer;
  place_ = [frame_position](QSize) { return frame_position; };
}

void OuterFrameFit::Showing() {
  // The native window must exist by now, since the filter sits on it and not on the widget.
  if (!fitted_with_frame_ && window_->windowHandle() != nullptr) window_->windowHandle()->installEventFilter(this);
}

bool OuterFrameFit::eventFilter(QObject* watched, QEvent* event) {
  QWindow* handle = window_->windowHandle();
  if (watched == handle && (event->type() == QEvent::Expose || event->type() == QEvent::Move) && handle->isExposed()) {
    Fit();
  }
  return QObject::eventFilter(watched, event);
}

void OuterFrameFit::Fit() {
  QWindow* handle = window_->windowHandle();
  const QMargins frame = handle->frameMargins();
  const bool has_frame = !frame.isNull();
  if (fitted_ && (fitted_with_frame_ || !has_frame)) return;
  fitted_ = true;
  fitted_with_frame_ = has_frame;
  if (has_frame) handle->removeEventFilter(this);
  // A frame that shows up once the window is maximised: the window manager keeps the normal place
  // the first fit gave, and the margins around a maximised window are not those of a normal one.
  if (window_->isMaximized()) return;
  fitted_margins_ = frame;
  const QSize frame_size(frame.left() + frame.right(), frame.top() + frame.bottom());
  const QSize client = outer_ - frame_size;
  // The limit goes to the window manager too, so a drag stops there.
  if (!minimum_.isEmpty()) window_->setMinimumSize(minimum_ - frame_size);
  window_->resize(client);
  window_->move(place_(outer_));  // move() places the frame's top-left corner
  if (maximize_) window_->setWindowState(window_->windowState() | Qt::WindowMaximized);
}

}  // namespace morvane
