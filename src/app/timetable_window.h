#pragma once

// TForm2, the timetable window: the stops of one train. One instance, created on first use by the
// main window, shown modally over it, only hidden when closed. It has its own HTTP client (and
// cookies) and waits for its requests through the main window's waiter.

#include <QDialog>
#include <string>

#include "platform/platform_seams.h"
#include "web/form_post_client.h"

class QAction;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;

namespace morvane {

class OuterFrameFit;
class ReportListView;
class RequestWaiter;

class TForm2 final : public QDialog {
  Q_OBJECT

 public:
  TForm2(PlatformSeams seams, RequestWaiter& waiter, std::string timetable_service_base,
         FormPostClientOptions client_limits, QWidget* main_window);
  ~TForm2() override;

  void Button2Click();
  void Button1Click();
  void Edit1MouseDown();
  void N1Click();
  void N2Click();

  // The train number box, as the main window's timetable command fills it.
  void SetTrainCode(const QString& code);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Run(const std::function<void()>& handler);
  bool HoldsPrompt() const;  // the train box shows "请输入车次", blanks around it aside
  void SetEdit1Text(const QString& text);

  PlatformSeams seams_;
  RequestWaiter& waiter_;
  std::string timetable_service_base_;
  FormPostClient IdHTTP1;
  OuterFrameFit* frame_fit_ = nullptr;

  QGroupBox* GroupBox1 = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  ReportListView* ListView1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* N1 = nullptr;
  QAction* N2 = nullptr;
};

}  // namespace morvane
