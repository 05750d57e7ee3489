#pragma once

// Disables a control while a request runs and enables it again on every way out. Qt moves the
// focus off a control that is being disabled and does not bring it back; Enable does, so the next
// Enter or Space goes where the user left it, not to the next control in the tab order.

#include <QPointer>
#include <QWidget>

namespace morvane {

class DisabledControl final {
 public:
  explicit DisabledControl(QWidget* control)
      : control_(control), had_focus_(control->window()->focusWidget() == control) {
    control->setEnabled(false);
  }
  ~DisabledControl() { Enable(); }
  DisabledControl(const DisabledControl&) = delete;
  DisabledControl& operator=(const DisabledControl&) = delete;

  void Enable() {
    if (control_.isNull() || control_->isEnabled()) return;
    control_->setEnabled(true);
    if (had_focus_) control_->setFocus(Qt::OtherFocusReason);
  }

 private:
  QPointer<QWidget> control_;
  bool had_focus_;
};

}  // namespace morvane
