#include "app/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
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
#include <QTreeView>
#include <QWindow>
#include <QVBoxLayout>
#include <vector>

#include "lists/main_window_layout.h"
#include "app/timetable_window.h"
#include "app/watch_list_window.h"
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
#include "queries/ticket_facts.h"
#include "widgets/analysis_panel_widget.h"
#include "widgets/client_area_widget.h"
#include "widgets/report_list_widget.h"
#include "widgets/station_completion_widget.h"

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

// Times as times, travel times as hours and minutes, seats by what is left, the rest as text.
std::vector<SortKind> TicketSortKinds() {
  std::vector<SortKind> kinds(ShownColumnOf(kRemainingTicketCellCount), SortKind::Text);
  kinds[ShownColumnOf(kDepartureCell)] = SortKind::Clock;
  kinds[ShownColumnOf(kArrivalCell)] = SortKind::Clock;
  kinds[ShownColumnOf(kTravelTimeCell)] = SortKind::Duration;
  for (std::size_t seat = 0; seat < kSeatClasses.size(); ++seat) {
    kinds[ShownColumnOf(kFirstSeatCell) + seat] = SortKind::Seats;
  }
  return kinds;
}

// The ticket list's arrival time, from its departure time and travel time.
constexpr DayMarkColumns kTicketDayMarks{ShownColumnOf(kArrivalCell), ShownColumnOf(kDepartureCell),
                                         ShownColumnOf(kTravelTimeCell)};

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

FormPost TForm1::WaitingPost() {
  return [this](const std::string& body, const std::string& url) { return waiter_.PostForm(IdHTTP1, body, url); };
}

void TForm1::BuildControls() {
  auto* client = Named(new AnchoredClient(this, QSize(kDesignClientWidth, kDesignClientHeight)), "Client");
  setCentralWidget(client);

  bar_.GroupBox1 = Named(new QGroupBox(client), "GroupBox1");
  client->Place(bar_.GroupBox1, {8, 8, 777, 57}, kLeft | kTop | kRight);
  bar_.Panel2 = Named(new QWidget(bar_.GroupBox1), "Panel2");
  bar_.Panel2->setGeometry(8, 8, 761, 41);
  bar_.Label3 = FixedLabel(bar_.Panel2, "Label3", "日期", {7, 15, 32, 13});
  bar_.ComboBox1 = Combo(bar_.Panel2, "ComboBox1", false, {47, 12, 145, 21});
  bar_.Label1 = FixedLabel(bar_.Panel2, "Label1", "发站", {207, 15, 32, 13});
  bar_.ComboBox2 = Combo(bar_.Panel2, "ComboBox2", true, {247, 12, 129, 21});
  bar_.Label2 = FixedLabel(bar_.Panel2, "Label2", "到站", {391, 15, 32, 13});
  bar_.ComboBox3 = Combo(bar_.Panel2, "ComboBox3", true, {431, 12, 129, 21});
  for (QComboBox* station : {bar_.ComboBox2, bar_.ComboBox3}) Named(new StationCompletion(station), "StationCompletion");
  bar_.Button1 = Button(bar_.Panel2, "Button1", "查询", {583, 8, 75, 25});
  bar_.Button2 = Button(bar_.Panel2, "Button2", "关闭", {678, 8, 75, 25});
  bar_.Button1->setDefault(true);
  waiter_.AddGiveUpButton(bar_.Button2);  // "关闭" during a post gives the post up, as Esc does

  const QString hint = Text("单击右键弹出菜单，选择操作");
  lists_.ListView1 = Named(new ReportListView(TicketColumns(), true, hint, client), "ListView1");
  lists_.ListView1->SetHotTracking(true);
  lists_.ListView1->SetSortKinds(TicketSortKinds());
  lists_.ListView1->SetDayMarkColumns(kTicketDayMarks);
  lists_.GroupBox2 = ListBox("GroupBox2", "余票信息", lists_.ListView1, client);
  client->Place(lists_.GroupBox2, {8, 72, 777, 193}, kLeft | kTop | kRight);

  lists_.ListView2 = Named(new ReportListView(FareColumns(), false, hint, client), "ListView2");
  lists_.GroupBox3 = ListBox("GroupBox3", "票价信息", lists_.ListView2, client);
  client->Place(lists_.GroupBox3, {8, 272, 777, 81}, kLeft | kTop | kRight);

  lists_.ListView3 = Named(new ReportListView(AgencyColumns(), true, hint, client), "ListView3");
  lists_.ListView3->SetSortKinds(std::vector<SortKind>(AgencyColumns().size(), SortKind::Text));
  lists_.GroupBox4 = ListBox("GroupBox4", "代售点", lists_.ListView3, client);
  client->Place(lists_.GroupBox4, {8, 360, 601, 161}, kLeft | kTop | kRight | kBottom);

  agency_.GroupBox5 = Named(new QGroupBox(Text("代售点查询"), client), "GroupBox5");
  client->Place(agency_.GroupBox5, {616, 360, 169, 161}, kTop | kRight | kBottom);
  agency_.ComboBox4 = Combo(agency_.GroupBox5, "ComboBox4", false, {8, 20, 153, 21});
  agency_.ComboBox5 = Combo(agency_.GroupBox5, "ComboBox5", false, {8, 54, 153, 21});
  agency_.Edit1 = Named(new QLineEdit(agency_.GroupBox5), "Edit1");
  agency_.Edit1->setGeometry(8, 88, 153, 21);
  agency_.Button3 = Button(agency_.GroupBox5, "Button3", "查询", {46, 120, 75, 25});

  BuildAnalysisPanel(client);
  client->AfterResize([this] { Run([this] { FormResize(); }); });

  status_.StatusBar1 = Named(new QStatusBar(this), "StatusBar1");
  setStatusBar(status_.StatusBar1);
  // The first panel takes five eighths of the bar whenever the bar changes size.
  auto* panels = Named(new StatusPanels(status_.StatusBar1, &FirstStatusPanelWidth), "StatusPanels");
  status_.StatusPanel0 = panels->Add("StatusPanel0", QString(), kStatusPanel0Width);
  status_.StatusPanel1 = panels->Add("StatusPanel1", Text("问题反馈：morvane@example.org"), kStatusPanel1Width);
  status_.StatusBar1->addWidget(panels, 1);
}

void TForm1::BuildAnalysisPanel(QWidget* client) {
  Panel1 = Named(new AnalysisPanelWidget(client, [this](const std::function<void()>& handler) { Run(handler); }),
                 "Panel1");
  Panel1->raise();
}

void TForm1::BuildMenus() {
  menus_.MainMenu1 = Named(new QMenuBar(this), "MainMenu1");
  setMenuBar(menus_.MainMenu1);

  QMenu* file = Named(menus_.MainMenu1->addMenu(Text("文件")), "N2Menu");
  menus_.N2 = Named(file->menuAction(), "N2");
  menus_.N3 = Item(file, "N3", "网络连接测试");
  menus_.N33 = Item(file, "N33", "使用说明");
  menus_.N4 = Separator(file, "N4");
  menus_.N5 = Item(file, "N5", "关闭");

  QMenu* sites = Named(menus_.MainMenu1->addMenu(Text("列车查询网站")), "N16Menu");
  menus_.N16 = Named(sites->menuAction(), "N16");
  menus_.N17 = Item(sites, "N17", "酷讯火车票");
  menus_.N18 = Item(sites, "N18", "中国火车票网");
  menus_.N19 = Item(sites, "N19", "火车网");
  menus_.N20 = Item(sites, "N20", "中国铁路时刻网");
  menus_.N581 = Item(sites, "N581", "58火车票");
  menus_.N21 = Item(sites, "N21", "火车票余票查询");
  menus_.N22 = Item(sites, "N22", "极品时刻表");
  menus_.N23 = Item(sites, "N23", "铁路客户服务中心");

  menus_.N31 = Named(menus_.MainMenu1->addAction(Text("列车时刻查询")), "N31");
  menus_.N24 = Named(menus_.MainMenu1->addAction(Text("下载最新版本")), "N24");
  watch_menus_.WatchList = Named(menus_.MainMenu1->addAction(Text("有票提醒")), "WatchList");

  menus_.PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
  menus_.N1 = Item(menus_.PopupMenu1, "N1", "查询票价");
  menus_.N6 = Item(menus_.PopupMenu1, "N6", "发站 代售点", false);
  menus_.N7 = Item(menus_.PopupMenu1, "N7", "到站 代售点", false);
  menus_.N30 = Item(menus_.PopupMenu1, "N30", "列车时刻查询");
  watch_menus_.WatchTrain1 = Item(menus_.PopupMenu1, "WatchTrain1", "有票提醒");
  menus_.N8 = Separator(menus_.PopupMenu1, "N8");
  menus_.N9 = Item(menus_.PopupMenu1, "N9", "全选");
  menus_.N10 = Item(menus_.PopupMenu1, "N10", "复制");
  menus_.N28 = Separator(menus_.PopupMenu1, "N28");
  menus_.N29 = Item(menus_.PopupMenu1, "N29", "车次分析", false);
  lists_.ListView1->SetPopupMenu(menus_.PopupMenu1);

  menus_.PopupMenu2 = Named(new QMenu(this), "PopupMenu2");
  menus_.N11 = Item(menus_.PopupMenu2, "N11", "复制");
  lists_.ListView2->SetPopupMenu(menus_.PopupMenu2);

  menus_.PopupMenu3 = Named(new QMenu(this), "PopupMenu3");
  menus_.N12 = Item(menus_.PopupMenu3, "N12", "全选");
  menus_.N13 = Item(menus_.PopupMenu3, "N13", "复制");
  menus_.N14 = Separator(menus_.PopupMenu3, "N14");
  menus_.Google1 = Item(menus_.PopupMenu3, "Google1", "Google 地图搜索");
  menus_.N15 = Item(menus_.PopupMenu3, "N15", "百度 地图搜索");
  lists_.ListView3->SetPopupMenu(menus_.PopupMenu3);

  menus_.PopupMenu4 = Named(new QMenu(this), "PopupMenu4");
  menus_.N25 = Item(menus_.PopupMenu4, "N25", "查询票价");
  menus_.N26 = Item(menus_.PopupMenu4, "N26", "发站 代售点");
  menus_.N27 = Item(menus_.PopupMenu4, "N27", "到站 代售点");
  menus_.N32 = Item(menus_.PopupMenu4, "N32", "列车时刻查询");
  watch_menus_.WatchTrain4 = Item(menus_.PopupMenu4, "WatchTrain4", "有票提醒");
}

void TForm1::ConnectHandlers() {
  connect(bar_.Button1, &QPushButton::clicked, this, [this] { Run([this] { Button1Click(); }); });
  connect(bar_.Button2, &QPushButton::clicked, this, [this] { Run([this] { Button2Click(); }); });
  connect(menus_.N5, &QAction::triggered, this, [this] { Run([this] { N5Click(); }); });
  // A list may get its width only after the window's size change has been handled (at the first
  // showing, where no window manager sends a second one): its shares follow it then.
  const std::pair<ReportListView*, const std::vector<int>*> shared[] = {
      {lists_.ListView1, &TicketListShares()}, {lists_.ListView2, &FareListShares()}, {lists_.ListView3, &AgencyListShares()}};
  for (const auto& [list, shares] : shared) {
    connect(list, &ReportListView::WidthChanged, this,
            [this, list = list, shares = shares] { ApplyColumnShares(list, *shares); });
  }
  // Ctrl+C copies as the list's copy command does.
  for (const auto& [list, copy] : {std::pair{lists_.ListView1, menus_.N10}, std::pair{lists_.ListView2, menus_.N11}, std::pair{lists_.ListView3, menus_.N13}}) {
    connect(list, &ReportListView::CopyKeyPressed, copy, &QAction::trigger);
  }
  connect(lists_.ListView1, &ReportListView::RowSelectionChanged, this,
          [this](int row) { Run([this, row] { ListView1SelectItem(row); }); });
  // A sort moves the rows, not the choice: the selected train stays the same train.
  connect(lists_.ListView1, &ReportListView::RowsReordered, this, [this](const std::vector<int>& new_row_of_old_row) {
    int& train = Query.SelectedTrainIndex;
    if (train >= 0 && static_cast<std::size_t>(train) < new_row_of_old_row.size()) {
      train = new_row_of_old_row[static_cast<std::size_t>(train)];
    }
  });
  agency_.Edit1->installEventFilter(this);

  connect(Panel1, &AnalysisPanelWidget::NodeChanged, this,
          [this](const QModelIndex& node) { Run([this, node] { TreeView1Change(node); }); });
  connect(Panel1, &AnalysisPanelWidget::MenuRequested, this, [this](const QPoint& at) { menus_.PopupMenu4->popup(at); });
  connect(menus_.N29, &QAction::triggered, this, [this] { Run([this] { N29Click(); }); });

  for (QAction* fares : {menus_.N1, menus_.N25}) {
    connect(fares, &QAction::triggered, this, [this, fares] { Run([this, fares] { N1Click(fares); }); });
  }
  // Chosen by the user, by mouse or keyboard, also when the same province is chosen again.
  connect(agency_.ComboBox4, &QComboBox::activated, this, [this] { Run([this] { ComboBox4Change(); }); });
  for (QAction* timetable : {menus_.N30, menus_.N32}) {
    connect(timetable, &QAction::triggered, this, [this] { Run([this] { N30Click(); }); });
  }
  connect(menus_.N31, &QAction::triggered, this, [this] { Run([this] { N31Click(); }); });
  for (QAction* watch : {watch_menus_.WatchTrain1, watch_menus_.WatchTrain4}) {
    connect(watch, &QAction::triggered, this, [this, watch] { Run([this, watch] { WatchTrainsClick(watch); }); });
  }
  connect(watch_menus_.WatchList, &QAction::triggered, this, [this] { Run([this] { WatchListClick(); }); });

  const std::pair<QAction*, void (TForm1::*)()> commands[] = {
      {menus_.N9, &TForm1::N9Click},     {menus_.N10, &TForm1::N10Click}, {menus_.N11, &TForm1::N11Click}, {menus_.N12, &TForm1::N12Click},
      {menus_.N13, &TForm1::N13Click},   {menus_.N17, &TForm1::N17Click}, {menus_.N18, &TForm1::N18Click}, {menus_.N19, &TForm1::N19Click},
      {menus_.N20, &TForm1::N20Click},   {menus_.N581, &TForm1::N581Click}, {menus_.N21, &TForm1::N21Click}, {menus_.N22, &TForm1::N22Click},
      {menus_.N23, &TForm1::N23Click},   {menus_.N24, &TForm1::N24Click}, {menus_.Google1, &TForm1::Google1Click},
      {menus_.N15, &TForm1::N15Click},   {menus_.N33, &TForm1::N33Click}, {menus_.N3, &TForm1::N3Click},
  };
  for (const auto& [action, handler] : commands) {
    connect(action, &QAction::triggered, this, [this, handler = handler] { Run([this, handler] { (this->*handler)(); }); });
  }
  connect(agency_.Button3, &QPushButton::clicked, this, [this] { Run([this] { N6Click(agency_.Button3); }); });
  for (QAction* station : {menus_.N6, menus_.N7, menus_.N26, menus_.N27}) {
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
        bar_.Button1->click();
      }
      event->accept();
      return;
    case Qt::Key_Escape:
      bar_.Button2->click();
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
  const QWidget* order[] = {bar_.ComboBox1, bar_.ComboBox2, bar_.ComboBox3, bar_.Button1, bar_.Button2, lists_.ListView1, lists_.ListView2, lists_.ListView3,
                            agency_.ComboBox4, agency_.ComboBox5, agency_.Edit1,     agency_.Button3, Panel1->CloseButton(), Panel1->Tree(),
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

  bar_.Panel2->move(CentredOffset(bar_.GroupBox1->width(), bar_.Panel2->width()), CentredOffset(bar_.GroupBox1->height(), bar_.Panel2->height()));
  PlaceAnalysisPanel();  // also puts back a panel the user dragged away

  ApplyColumnShares(lists_.ListView1, TicketListShares());
  ApplyColumnShares(lists_.ListView2, FareListShares());
  ApplyColumnShares(lists_.ListView3, AgencyListShares());

  status_.StatusPanel0->resize(FirstStatusPanelWidth(status_.StatusBar1->width()), status_.StatusPanel0->height());
  status_.StatusPanel1->move(status_.StatusPanel0->x() + status_.StatusPanel0->width(), status_.StatusPanel1->y());
}

ScreenRect TForm1::WindowPlace() const {
  QRect frame = frameGeometry();
  if (isMaximized() || isMinimized() || isFullScreen()) {
    const QMargins margins = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    frame = normalGeometry().marginsAdded(margins);
  }
  return {frame.x(), frame.y(), frame.width(), frame.height()};
}

void TForm1::OpenAt(const ScreenRect& kept) {
  // The screen the kept place stood on, if it is still there; else the window's own.
  const QScreen* place = QGuiApplication::screenAt(QPoint(kept.Left + kept.Width / 2, kept.Top + kept.Height / 2));
  if (place == nullptr) place = screen();
  if (place == nullptr) return;
  const QRect area = place->availableGeometry();
  const ScreenRect fitted =
      FitWindowPlace(kept, {area.x(), area.y(), area.width(), area.height()}, kOuterWidth, kOuterHeight);
  frame_fit_->StartAt(QSize(fitted.Width, fitted.Height), QPoint(fitted.Left, fitted.Top));
}

void TForm1::ApplyColumnShares(ReportListView* list, const std::vector<int>& shares) {
  // The list's outer width, frame included; the hidden columns get 0 again.
  const std::vector<int> widths = ShareWidths(list->width(), shares);
  for (std::size_t column = 0; column < widths.size(); ++column) {
    list->setColumnWidth(static_cast<int>(column), widths[column]);
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == agency_.Edit1 &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
    Run([this] { Edit1MouseDown(); });
  }
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::FormCreate() {
  FormReady = false;
  agency_.Edit1->setText(Text("地址中包含"));

  bar_.ComboBox1->clear();
  bar_.ComboBox1->addItem(Text("请选择查询日期"));
  for (const std::string& day : QueryDateItems(seams_.clock.Today())) bar_.ComboBox1->addItem(QtText(day));
  bar_.ComboBox1->setCurrentIndex(0);

  Query.SelectedTrainIndex = -1;

  QStringList stations;
  for (const std::string& name : StationNames()) stations.push_back(QtTextFromUtf8(name));
  for (QComboBox* box : {bar_.ComboBox2, bar_.ComboBox3}) {
    box->clear();
    box->addItems(stations);
    box->setCurrentIndex(-1);
    box->clearEditText();
  }

  agency_.ComboBox4->clear();
  agency_.ComboBox4->addItem(Text("请选择省份"));
  for (const ProvinceRow& row : ProvinceTable()) agency_.ComboBox4->addItem(QtText(row.Province));
  agency_.ComboBox4->setCurrentIndex(0);

  FormReady = true;
}

void TForm1::Button2Click() { close(); }

void TForm1::N5Click() { close(); }

}  // namespace morvane
