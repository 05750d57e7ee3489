#include "app/timetable_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/control_names.h"
#include "widgets/result_list_box_widget.h"
#include "platform/handler_guard.h"
#include "platform/outer_frame.h"
#include "platform/qt_application.h"
#include "platform/qt_text.h"
#include "platform/request_waiter.h"
#include "queries/remaining_ticket_query.h"
#include "queries/service_requests.h"
#include "queries/typed_queries.h"
#include "timetable/timetable_parser.h"
#include "widgets/report_list_widget.h"

namespace morvane {

namespace {

constexpr int kOuterWidth = 600;
constexpr int kOuterHeight = 480;
constexpr int kTypedCodeLimit = 30;  // characters

std::vector<ReportColumn> TimetableColumns() {
  static constexpr int kWidths[] = {80, 60, 80, 80, 80, 50, 80, 50};
  return ColumnsOf(TimetableColumnCaptions(), kWidths);
}

}  // namespace

TForm2::TForm2(PlatformSeams seams, RequestWaiter& waiter, std::string timetable_service_base,
               FormPostClientOptions client_limits, QWidget* main_window)
    : QDialog(main_window, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowCloseButtonHint),
      seams_(seams),
      waiter_(waiter),
      timetable_service_base_(std::move(timetable_service_base)),
      IdHTTP1(client_limits) {
  setObjectName(Text("TForm2"));
  setWindowTitle(Text("列车时刻查询"));
  setFont(DesignFont());  // before the controls, whose sizes follow it
  setModal(true);

  // Fixed places and sizes: a larger frame only shows more of the window's background.
  GroupBox2 = Named(new QGroupBox(this), "GroupBox2");
  GroupBox2->setGeometry(8, 8, 577, 57);
  Edit1 = Named(new QLineEdit(Text("请输入车次"), GroupBox2), "Edit1");
  Edit1->setGeometry(88, 20, 201, 21);
  Edit1->setMaxLength(kTypedCodeLimit);
  Button2 = Named(new QPushButton(Text("查询"), GroupBox2), "Button2");
  Button2->setGeometry(323, 18, 75, 25);
  Button2->setDefault(true);
  Button1 = Named(new QPushButton(Text("关闭"), GroupBox2), "Button1");
  Button1->setGeometry(467, 18, 75, 25);
  waiter_.AddCloseButton(Button1);  // "关闭" during a post closes the window as the close box does

  GroupBox1 = Named(new QGroupBox(this), "GroupBox1");
  GroupBox1->setGeometry(8, 72, 577, 361);
  ListView1 = Named(new ReportListView(TimetableColumns(), true, Text("单击右键弹出菜单，选择操作"), GroupBox1),
                    "ListView1");
  auto* list_layout = new QVBoxLayout(GroupBox1);
  list_layout->setContentsMargins(2, 2, 2, 2);
  list_layout->addWidget(ListView1);

  PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
  N1 = Named(PopupMenu1->addAction(Text("全选")), "N1");
  N2 = Named(PopupMenu1->addAction(Text("复制")), "N2");
  ListView1->SetPopupMenu(PopupMenu1);

  setTabOrder(ListView1, Edit1);
  setTabOrder(Edit1, Button2);
  setTabOrder(Button2, Button1);

  connect(Button2, &QPushButton::clicked, this, [this] { Run([this] { Button2Click(); }); });
  connect(Button1, &QPushButton::clicked, this, [this] { Run([this] { Button1Click(); }); });
  connect(N1, &QAction::triggered, this, [this] { Run([this] { N1Click(); }); });
  connect(N2, &QAction::triggered, this, [this] { Run([this] { N2Click(); }); });
  connect(ListView1, &ReportListView::CopyKeyPressed, N2, &QAction::trigger);  // Ctrl+C as 复制
  // What the user shortens, the limit follows, down to its own length.
  connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& text) {
    Edit1->setMaxLength(std::max(kTypedCodeLimit, static_cast<int>(text.size())));
  });
  Edit1->installEventFilter(this);
  NameTimetableWindowControls(*this);

  resize(kOuterWidth, kOuterHeight);
  // Centred over the main window the first time; later showings keep where it was left.
  frame_fit_ = new OuterFrameFit(this, QSize(kOuterWidth, kOuterHeight), [main_window](QSize outer) {
    const QRect over = main_window->frameGeometry();
    return QPoint(over.x() + (over.width() - outer.width()) / 2, over.y() + (over.height() - outer.height()) / 2);
  });
}

TForm2::~TForm2() = default;

void TForm2::Run(const std::function<void()>& handler) { RunHandler(seams_.dialogs, handler); }

void TForm2::SetTrainCode(const QString& code) { SetEdit1Text(code); }

void TForm2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  frame_fit_->Showing();
}

void TForm2::closeEvent(QCloseEvent* event) {
  // A close during a request cancels it; the window closes once the handler has ended.
  if (waiter_.TakeOverClose(this)) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Edit1 &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
    Run([this] { Edit1MouseDown(); });
  }
  // The prompt is selected whenever the box gets the focus, so that a typed train code replaces it.
  if (watched == Edit1 && event->type() == QEvent::FocusIn && HoldsPrompt()) Edit1->selectAll();
  return QDialog::eventFilter(watched, event);
}

bool TForm2::HoldsPrompt() const { return TrimBlanks(WorkTextOf(Edit1->text())) == WorkTextOf(Text("请输入车次")); }

void TForm2::SetEdit1Text(const QString& text) {
  // The length limit binds typing only: a longer code set here stays whole, and typing cannot
  // make it longer still.
  Edit1->setMaxLength(std::max(kTypedCodeLimit, static_cast<int>(text.size())));
  Edit1->setText(text);
}

void TForm2::Button2Click() {
  const QString typed = Edit1->text();  // untrimmed: blanks only pass and ask for "checi="
  if (typed.isEmpty() || typed == Text("请输入车次")) {
    seams_.dialogs.Warning(Text("请输入车次！！"));
    Edit1->setFocus();
    return;
  }
  const FormPost post = [this](const std::string& body, const std::string& url) {
    return waiter_.PostForm(IdHTTP1, body, url);
  };
  TextRows rows;
  const auto stops = QueryTimetable(post, timetable_service_base_, TypedTrainCode(WorkTextOf(typed)),
                                    [&rows](const TimetableStop& stop) {
                                      const std::string_view cells[] = {
                                          stop.TrainCode, stop.StopNumberText, stop.Station,     stop.Arrive,
                                          stop.Depart,    stop.StopText,       stop.RunningTime, stop.DistanceText};
                                      rows.AddRow(cells);
                                    });
  const auto* failure = std::get_if<QueryFailure>(&stops);
  if (failure != nullptr && failure->Kind == QueryFailureKind::kCancelled) return;
  if (failure != nullptr && failure->Kind == QueryFailureKind::kExchangeFailed) {
    // The list keeps the rows it had.
    seams_.dialogs.Warning(QtTextFromUtf8(QueryFailureMessage("获取数据失败！", *failure)));
    return;
  }
  ListView1->Clear();
  // A page without the list, or a list without a stop: the site has no stops for the train.
  if (failure != nullptr || rows.Empty()) {
    seams_.dialogs.Warning(Text("没有该趟次数据！"));
    return;
  }
  ListView1->SetRows(std::move(rows));
}

void TForm2::Button1Click() { close(); }

void TForm2::Edit1MouseDown() {
  if (HoldsPrompt()) SetEdit1Text(QString());
}

void TForm2::N1Click() { ListView1->SelectAllRows(); }

void TForm2::N2Click() {
  // Headed by whatever the train box shows, not necessarily the train listed.
  CopySelectedRows(*ListView1, kTimetableColumnCount, Edit1->text(), seams_.dialogs, seams_.clipboard);
}

}  // namespace morvane
