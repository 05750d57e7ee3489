#include "app/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QWindow>
#include <QTreeView>
#include <QVBoxLayout>
#include <vector>

#include "app/main_window_layout.h"
#include "app/timetable_window.h"
#include "platform/handler_guard.h"
#include "platform/outer_frame.h"
#include "platform/qt_application.h"
#include "platform/qt_text.h"
#include "queries/agency_query.h"
#include "queries/fare_query.h"
#include "queries/province_table.h"
#include "queries/query_dates.h"
#include "queries/remaining_ticket_query.h"
#include "queries/station_list.h"
#include "widgets/analysis_panel_widget.h"
#include "widgets/client_area_widget.h"
#include "widgets/report_list_widget.h"

namespace morvane {

namespace {

constexpr int kOuterWidth = 800;
constexpr int kOuterHeight = 600;
// The client area under the menu bar and above the status bar, at the design size.
constexpr int kDesignClientWidth = 792;
constexpr int kDesignClientHeight = 527;

constexpr int kStatusPanel0Width = 500;
constexpr int kStatusPanel1Width = 300;

QLabel* FixedLabel(QWidget* parent, const char* name, const char* caption, QRect geometry) {
  auto* label = Named(new QLabel(Text(caption), parent), name);
  label->setAlignment(Qt::AlignCenter);
  label->setGeometry(geometry);
  return label;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, QRect geometry) {
  auto* button = Named(new QPushButton(Text(caption), parent), name);
  button->setGeometry(geometry);
  return button;
}

QComboBox* Combo(QWidget* parent, const char* name, bool editable, QRect geometry) {
  auto* combo = Named(new QComboBox(parent), name);
  combo->setEditable(editable);
  if (editable) combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setMaxVisibleItems(12);
  combo->setGeometry(geometry);
  return combo;
}

// A group box whose only content is a list filling its client area.
QGroupBox* ListBox(const char* name, const char* caption, ReportListView* list, QWidget* parent) {
  auto* box = Named(new QGroupBox(Text(caption), parent), name);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(list);
  return box;
}

std::vector<ReportColumn> TicketColumns() {
  // Design widths; the last column holds the train code and stays out of sight.
  static constexpr int kWidths[] = {80, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 60, 50, 0};
  return ColumnsOf(RemainingTicketColumnCaptions(), kWidths);
}

std::vector<ReportColumn> FareColumns() {
  static constexpr int kWidths[] = {100, 60, 70, 50, 50, 100, 70, 50, 50, 50, 70, 40, 50};
  return ColumnsOf(FareColumnCaptions(), kWidths);
}

std::vector<ReportColumn> AgencyColumns() {
  static constexpr int kWidths[] = {150, 260, 80, 80};
  return ColumnsOf(AgencyColumnCaptions(), kWidths);
}

QAction* Item(QMenu* menu, const char* name, const char* caption, bool enabled = true) {
  QAction* action = Named(menu->addAction(Text(caption)), name);
  action->setEnabled(enabled);
  return action;
}

QAction* Separator(QMenu* menu, const char* name) { return Named(menu->addSeparator(), name); }

// services.ini's time limit for a post, where it sets one, over the client's own.
FormPostClientOptions WithRequestTimeout(FormPostClientOptions limits, const ServiceSettings& services) {
  if (services.RequestTimeout) limits.total_timeout = *services.RequestTimeout;
  return limits;
}

}  // namespace

TForm1::TForm1(PlatformSeams seams, QWidget* parent, FormPostClientOptions client_limits)
    : QMainWindow(parent),
      seams_(seams),
      services_(LoadServiceSettings(seams.current_directory.Path())),
      waiter_(seams.busy_cursor),
      client_limits_(WithRequestTimeout(client_limits, services_)),
      IdHTTP1(client_limits_) {
  setWindowTitle(Text("Morvane(V 4.0)"));
  setFont(DesignFont());  // before the controls, whose sizes follow it
  BuildControls();
  BuildMenus();
  ConnectHandlers();
  SetTabOrder();
  resize(kOuterWidth, kOuterHeight);
  // Centred on the screen.
  frame_fit_ = new OuterFrameFit(this, QSize(kOuterWidth, kOuterHeight), [this](QSize outer) {
    const QScreen* place = screen();
    if (place == nullptr) return pos();
    const QRect available = place->availableGeometry();
    return QPoint(available.x() + (available.width() - outer.width()) / 2,
                  available.y() + (available.height() - outer.height()) / 2);
  }, true);
  Run([this] { FormCreate(); });
}

TForm1::~TForm1() = default;

TForm2& TForm1::EnsureForm2() {
  if (!Form2) Form2 = std::make_unique<TForm2>(seams_, waiter_, services_.TimetableServiceBase, client_limits_, this);
  return *Form2;
}

void TForm1::N30Click() {
  if (Query.SelectedTrainIndex == -1) return;
  TForm2& timetable = EnsureForm2();
  timetable.SetTrainCode(QtText(TrainCodeOfCaption(ListView1->Caption(Query.SelectedTrainIndex))));
  // Queried before it shows, so its messages stand over this window.
  timetable.Button2Click();
  timetable.exec();
}

void TForm1::N31Click() { EnsureForm2().exec(); }

FormPost TForm1::WaitingPost() {
  return [this](const std::string& body, const std::string& url) { return waiter_.PostForm(IdHTTP1, body, url); };
}

void TForm1::BuildControls() {
  auto* client = Named(new AnchoredClient(this, QSize(kDesignClientWidth, kDesignClientHeight)), "Client");
  setCentralWidget(client);

  GroupBox1 = Named(new QGroupBox(client), "GroupBox1");
  client->Place(GroupBox1, {8, 8, 777, 57}, kLeft | kTop | kRight);
  Panel2 = Named(new QWidget(GroupBox1), "Panel2");
  Panel2->setGeometry(8, 8, 761, 41);
  Label3 = FixedLabel(Panel2, "Label3", "日期", {7, 15, 32, 13});
  ComboBox1 = Combo(Panel2, "ComboBox1", false, {47, 12, 145, 21});
  Label1 = FixedLabel(Panel2, "Label1", "发站", {207, 15, 32, 13});
  ComboBox2 = Combo(Panel2, "ComboBox2", true, {247, 12, 129, 21});
  Label2 = FixedLabel(Panel2, "Label2", "到站", {391, 15, 32, 13});
  ComboBox3 = Combo(Panel2, "ComboBox3", true, {431, 12, 129, 21});
  Button1 = Button(Panel2, "Button1", "查询", {583, 8, 75, 25});
  Button2 = Button(Panel2, "Button2", "关闭", {678, 8, 75, 25});
  Button1->setDefault(true);
  waiter_.AddGiveUpButton(Button2);  // "关闭" during a post gives the post up, as Esc does

  const QString hint = Text("单击右键弹出菜单，选择操作");
  ListView1 = Named(new ReportListView(TicketColumns(), true, hint, client), "ListView1");
  ListView1->SetHotTracking(true);
  GroupBox2 = ListBox("GroupBox2", "余票信息", ListView1, client);
  client->Place(GroupBox2, {8, 72, 777, 193}, kLeft | kTop | kRight);

  ListView2 = Named(new ReportListView(FareColumns(), false, hint, client), "ListView2");
  GroupBox3 = ListBox("GroupBox3", "票价信息", ListView2, client);
  client->Place(GroupBox3, {8, 272, 777, 81}, kLeft | kTop | kRight);

  ListView3 = Named(new ReportListView(AgencyColumns(), true, hint, client), "ListView3");
  GroupBox4 = ListBox("GroupBox4", "代售点", ListView3, client);
  client->Place(GroupBox4, {8, 360, 601, 161}, kLeft | kTop | kRight | kBottom);

  GroupBox5 = Named(new QGroupBox(Text("代售点查询"), client), "GroupBox5");
  client->Place(GroupBox5, {616, 360, 169, 161}, kTop | kRight | kBottom);
  ComboBox4 = Combo(GroupBox5, "ComboBox4", false, {8, 20, 153, 21});
  ComboBox5 = Combo(GroupBox5, "ComboBox5", false, {8, 54, 153, 21});
  Edit1 = Named(new QLineEdit(GroupBox5), "Edit1");
  Edit1->setGeometry(8, 88, 153, 21);
  Button3 = Button(GroupBox5, "Button3", "查询", {46, 120, 75, 25});

  BuildAnalysisPanel(client);
  client->AfterResize([this] { Run([this] { FormResize(); }); });

  StatusBar1 = Named(new QStatusBar(this), "StatusBar1");
  setStatusBar(StatusBar1);
  // The first panel takes five eighths of the bar whenever the bar changes size.
  auto* panels = Named(new StatusPanels(StatusBar1, &FirstStatusPanelWidth), "StatusPanels");
  StatusPanel0 = panels->Add("StatusPanel0", QString(), kStatusPanel0Width);
  StatusPanel1 = panels->Add("StatusPanel1", Text("问题反馈：morvane@example.org"), kStatusPanel1Width);
  StatusBar1->addWidget(panels, 1);
}

void TForm1::BuildAnalysisPanel(QWidget* client) {
  Panel1 = Named(new AnalysisPanelWidget(client, [this](const std::function<void()>& handler) { Run(handler); }),
                 "Panel1");
  Panel1->raise();
}

void TForm1::BuildMenus() {
  MainMenu1 = Named(new QMenuBar(this), "MainMenu1");
  setMenuBar(MainMenu1);

  QMenu* file = Named(MainMenu1->addMenu(Text("文件")), "N2Menu");
  N2 = Named(file->menuAction(), "N2");
  N3 = Item(file, "N3", "网络连接测试");
  N33 = Item(file, "N33", "使用说明");
  N4 = Separator(file, "N4");
  N5 = Item(file, "N5", "关闭");

  QMenu* sites = Named(MainMenu1->addMenu(Text("列车查询网站")), "N16Menu");
  N16 = Named(sites->menuAction(), "N16");
  N17 = Item(sites, "N17", "酷讯火车票");
  N18 = Item(sites, "N18", "中国火车票网");
  N19 = Item(sites, "N19", "火车网");
  N20 = Item(sites, "N20", "中国铁路时刻网");
  N581 = Item(sites, "N581", "58火车票");
  N21 = Item(sites, "N21", "火车票余票查询");
  N22 = Item(sites, "N22", "极品时刻表");
  N23 = Item(sites, "N23", "铁路客户服务中心");

  N31 = Named(MainMenu1->addAction(Text("列车时刻查询")), "N31");
  N24 = Named(MainMenu1->addAction(Text("下载最新版本")), "N24");

  PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
  N1 = Item(PopupMenu1, "N1", "查询票价");
  N6 = Item(PopupMenu1, "N6", "发站 代售点", false);
  N7 = Item(PopupMenu1, "N7", "到站 代售点", false);
  N30 = Item(PopupMenu1, "N30", "列车时刻查询");
  N8 = Separator(PopupMenu1, "N8");
  N9 = Item(PopupMenu1, "N9", "全选");
  N10 = Item(PopupMenu1, "N10", "复制");
  N28 = Separator(PopupMenu1, "N28");
  N29 = Item(PopupMenu1, "N29", "车次分析", false);
  ListView1->SetPopupMenu(PopupMenu1);

  PopupMenu2 = Named(new QMenu(this), "PopupMenu2");
  N11 = Item(PopupMenu2, "N11", "复制");
  ListView2->SetPopupMenu(PopupMenu2);

  PopupMenu3 = Named(new QMenu(this), "PopupMenu3");
  N12 = Item(PopupMenu3, "N12", "全选");
  N13 = Item(PopupMenu3, "N13", "复制");
  N14 = Separator(PopupMenu3, "N14");
  Google1 = Item(PopupMenu3, "Google1", "Google 地图搜索");
  N15 = Item(PopupMenu3, "N15", "百度 地图搜索");
  ListView3->SetPopupMenu(PopupMenu3);

  PopupMenu4 = Named(new QMenu(this), "PopupMenu4");
  N25 = Item(PopupMenu4, "N25", "查询票价");
  N26 = Item(PopupMenu4, "N26", "发站 代售点");
  N27 = Item(PopupMenu4, "N27", "到站 代售点");
  N32 = Item(PopupMenu4, "N32", "列车时刻查询");
}

void TForm1::ConnectHandlers() {
  connect(Button1, &QPushButton::clicked, this, [this] { Run([this] { Button1Click(); }); });
  connect(Button2, &QPushButton::clicked, this, [this] { Run([this] { Button2Click(); }); });
  connect(N5, &QAction::triggered, this, [this] { Run([this] { N5Click(); }); });
  // A list may get its width only after the window's size change has been handled (at the first
  // showing, where no window manager sends a second one): its shares follow it then.
  const std::pair<ReportListView*, const std::vector<int>*> shared[] = {
      {ListView1, &TicketListShares()}, {ListView2, &FareListShares()}, {ListView3, &AgencyListShares()}};
  for (const auto& [list, shares] : shared) {
    connect(list, &ReportListView::WidthChanged, this,
            [this, list = list, shares = shares] { ApplyColumnShares(list, *shares); });
  }
  // Ctrl+C copies as the list's copy command does.
  for (const auto& [list, copy] : {std::pair{ListView1, N10}, std::pair{ListView2, N11}, std::pair{ListView3, N13}}) {
    connect(list, &ReportListView::CopyKeyPressed, copy, &QAction::trigger);
  }
  connect(ListView1, &ReportListView::RowSelectionChanged, this,
          [this](int row) { Run([this, row] { ListView1SelectItem(row); }); });
  Edit1->installEventFilter(this);

  connect(Panel1, &AnalysisPanelWidget::NodeChanged, this,
          [this](const QModelIndex& node) { Run([this, node] { TreeView1Change(node); }); });
  connect(Panel1, &AnalysisPanelWidget::MenuRequested, this, [this](const QPoint& at) { PopupMenu4->popup(at); });
  connect(N29, &QAction::triggered, this, [this] { Run([this] { N29Click(); }); });

  for (QAction* fares : {N1, N25}) {
    connect(fares, &QAction::triggered, this, [this, fares] { Run([this, fares] { N1Click(fares); }); });
  }
  // Chosen by the user, by mouse or keyboard, also when the same province is chosen again.
  connect(ComboBox4, &QComboBox::activated, this, [this] { Run([this] { ComboBox4Change(); }); });
  for (QAction* timetable : {N30, N32}) {
    connect(timetable, &QAction::triggered, this, [this] { Run([this] { N30Click(); }); });
  }
  connect(N31, &QAction::triggered, this, [this] { Run([this] { N31Click(); }); });

  const std::pair<QAction*, void (TForm1::*)()> commands[] = {
      {N9, &TForm1::N9Click},     {N10, &TForm1::N10Click}, {N11, &TForm1::N11Click}, {N12, &TForm1::N12Click},
      {N13, &TForm1::N13Click},   {N17, &TForm1::N17Click}, {N18, &TForm1::N18Click}, {N19, &TForm1::N19Click},
      {N20, &TForm1::N20Click},   {N581, &TForm1::N581Click}, {N21, &TForm1::N21Click}, {N22, &TForm1::N22Click},
      {N23, &TForm1::N23Click},   {N24, &TForm1::N24Click}, {Google1, &TForm1::Google1Click},
      {N15, &TForm1::N15Click},   {N33, &TForm1::N33Click}, {N3, &TForm1::N3Click},
  };
  for (const auto& [action, handler] : commands) {
    connect(action, &QAction::triggered, this, [this, handler = handler] { Run([this, handler] { (this->*handler)(); }); });
  }
  connect(Button3, &QPushButton::clicked, this, [this] { Run([this] { N6Click(Button3); }); });
  for (QAction* station : {N6, N7, N26, N27}) {
    connect(station, &QAction::triggered, this, [this, station] { Run([this, station] { N6Click(station); }); });
  }
}

// Enter and Esc are handled as keys that no control took, not as window shortcuts: a shortcut
// would also fire while a drop-down list is open, whose keys must only pick or close the list.
void TForm1::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // The focused button, or the default button when no button has the focus.
      if (auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget()); focused != nullptr) {
        focused->click();
      } else {
        Button1->click();
      }
      event->accept();
      return;
    case Qt::Key_Escape:
      Button2->click();
      event->accept();
      return;
    default:
      QMainWindow::keyPressEvent(event);
  }
}

void TForm1::closeEvent(QCloseEvent* event) {
  // A close during a request cancels it; the window closes once the handler has ended.
  if (waiter_.TakeOverClose(this)) {
    event->ignore();
    return;
  }
  // A settings file that cannot be written is reported; the window closes all the same.
  Run([this] { FormCloseQuery(); });
  QMainWindow::closeEvent(event);
}

void TForm1::SetTabOrder() {
  const QWidget* order[] = {ComboBox1, ComboBox2, ComboBox3, Button1, Button2, ListView1, ListView2, ListView3,
                            ComboBox4, ComboBox5, Edit1,     Button3, Panel1->CloseButton(), Panel1->Tree(),
                            Panel1->ExpandSwitch()};
  for (std::size_t i = 1; i < std::size(order); ++i) {
    setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));
  }
}

void TForm1::Run(const std::function<void()>& handler) { RunHandler(seams_.dialogs, handler); }

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  frame_fit_->Showing();
  if (!shown_before_) {
    shown_before_ = true;
    Run([this] { FormShow(); });
  }
}

void TForm1::FormResize() {
  // Never smaller than 800 x 600 with the frame, each dimension on its own (the frame fit also
  // hands this limit to the window manager once the frame is known).
  const QSize frame_extra = frameGeometry().size() - size();
  const QSize outer = frameGeometry().size();
  if (outer.width() < kOuterWidth || outer.height() < kOuterHeight) {
    resize(std::max(outer.width(), kOuterWidth) - frame_extra.width(),
           std::max(outer.height(), kOuterHeight) - frame_extra.height());
  }

  Panel2->move(CentredOffset(GroupBox1->width(), Panel2->width()), CentredOffset(GroupBox1->height(), Panel2->height()));
  PlaceAnalysisPanel();  // also puts back a panel the user dragged away

  ApplyColumnShares(ListView1, TicketListShares());
  ApplyColumnShares(ListView2, FareListShares());
  ApplyColumnShares(ListView3, AgencyListShares());

  StatusPanel0->resize(FirstStatusPanelWidth(StatusBar1->width()), StatusPanel0->height());
  StatusPanel1->move(StatusPanel0->x() + StatusPanel0->width(), StatusPanel1->y());
}

void TForm1::ApplyColumnShares(ReportListView* list, const std::vector<int>& shares) {
  // The list's outer width, frame included; the hidden columns get 0 again.
  const std::vector<int> widths = ShareWidths(list->width(), shares);
  for (std::size_t column = 0; column < widths.size(); ++column) {
    list->setColumnWidth(static_cast<int>(column), widths[column]);
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Edit1 &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
    Run([this] { Edit1MouseDown(); });
  }
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::FormCreate() {
  FormReady = false;
  Edit1->setText(Text("地址中包含"));

  ComboBox1->clear();
  ComboBox1->addItem(Text("请选择查询日期"));
  for (const std::string& day : QueryDateItems(seams_.clock.Today())) ComboBox1->addItem(QtText(day));
  ComboBox1->setCurrentIndex(0);

  Query.SelectedTrainIndex = -1;

  QStringList stations;
  for (const std::string& name : StationNames()) stations.push_back(QtTextFromUtf8(name));
  for (QComboBox* box : {ComboBox2, ComboBox3}) {
    box->clear();
    box->addItems(stations);
    box->setCurrentIndex(-1);
    box->clearEditText();
  }

  ComboBox4->clear();
  ComboBox4->addItem(Text("请选择省份"));
  for (const ProvinceRow& row : ProvinceTable()) ComboBox4->addItem(QtText(row.Province));
  ComboBox4->setCurrentIndex(0);

  FormReady = true;
}

void TForm1::ListView1SelectItem(int row) {
  Query.SelectedTrainIndex = row;
  const std::string_view caption = ListView1->Caption(row);
  StatusPanel0->setText(QtText(caption));
  N30->setText(LiteralCaption(QtText(TrainCodeOfCaption(caption))) + Text(" 列车时刻查询"));
}

QString TForm1::StationText(const QComboBox* box) {
  // A pasted line break would otherwise reach the settings file as a line of its own. A tab stays:
  // it is a blank like the space, trimmed where blanks are.
  QString text = box->currentText();
  text.removeIf([](QChar c) { return c.category() == QChar::Other_Control && c != u'\t'; });
  return text;
}

void TForm1::Edit1MouseDown() {
  if (TrimBlanks(WorkTextOf(Edit1->text())) == WorkTextOf(Text("地址中包含"))) Edit1->clear();
}

void TForm1::Button2Click() { close(); }

void TForm1::N5Click() { close(); }

}  // namespace morvane
