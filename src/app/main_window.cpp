#include "app/main_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <tuple>
#include <vector>

#include "app/control_names.h"
#include "app/timetable_window.h"
#include "app/watch_list_window.h"
#include "lists/links.h"
#include "lists/main_window_layout.h"
#include "platform/handler_guard.h"
#include "platform/menu_bar_tips.h"
#include "platform/outer_frame.h"
#include "platform/qt_application.h"
#include "platform/qt_text.h"
#include "queries/agency_query.h"
#include "queries/fare_query.h"
#include "queries/query_dates.h"
#include "queries/remaining_ticket_query.h"
#include "queries/station_list.h"
#include "queries/ticket_facts.h"
#include "widgets/agency_box_widget.h"
#include "widgets/analysis_panel_widget.h"
#include "widgets/client_area_widget.h"
#include "widgets/day_cells_widget.h"
#include "widgets/query_bar_widget.h"
#include "widgets/report_list_widget.h"
#include "widgets/result_list_box_widget.h"

namespace morvane {

namespace {

// Frame included. The same pair is the starting size, the minimum in FormResize and the lower
// limit OpenAt passes on.
constexpr int kOuterWidth = 800;
constexpr int kOuterHeight = 600;
// The client area under the menu bar and above the status bar, at the design size.
constexpr int kDesignClientWidth = 792;
// The rectangles given to Place are measured against this size: a box at x 8 that is 777 wide ends
// at 785, 7 short of the right edge.
constexpr int kDesignClientHeight = 527;

// Starting widths for a bar of 800: five eighths of it is 500, which leaves 300 for the second
// panel.
constexpr int kStatusPanel0Width = 500;
constexpr int kStatusPanel1Width = 300;

// The hidden last columns of the ticket and fare lists are never copied.
constexpr std::size_t kTicketColumnsCopied = 15;
constexpr std::size_t kFareColumnsCopied = 12;
constexpr std::size_t kAgencyColumnsCopied = 4;

std::vector<ReportColumn> TicketColumns() {
  // Design widths; the last column holds the train code and stays out of sight.
  static constexpr int kWidths[] = {80, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 60, 50, 0};
  // Widths and captions belong together by position, so a column added to one must be added to the
  // other at the same place.
  return ColumnsOf(RemainingTicketColumnCaptions(), kWidths);
}

// Times as times, travel times as hours and minutes, seats by what is left, the rest as text.
std::vector<SortKind> TicketSortKinds() {
  // Columns start out sorting as text and the lines below override some of them. The writes are
  // not range-checked, so the cells named there must lie below kRemainingTicketCellCount.
  std::vector<SortKind> kinds(ShownColumnOf(kRemainingTicketCellCount), SortKind::Text);
  kinds[ShownColumnOf(kDepartureCell)] = SortKind::Clock;
  kinds[ShownColumnOf(kArrivalCell)] = SortKind::Clock;
  kinds[ShownColumnOf(kTravelTimeCell)] = SortKind::Duration;
  // The seat classes have to stand in neighbouring columns from kFirstSeatCell on, because one
  // offset counts through them.
  for (std::size_t seat = 0; seat < kSeatClasses.size(); ++seat) {
    kinds[ShownColumnOf(kFirstSeatCell) + seat] = SortKind::Seats;
  }
  return kinds;
}

// The ticket list's arrival time, from its departure time and travel time.
constexpr DayMarkColumns kTicketDayMarks{ShownColumnOf(kArrivalCell), ShownColumnOf(kDepartureCell),
                                         ShownColumnOf(kTravelTimeCell)};

std::vector<ReportColumn> FareColumns() {
  // Starting widths; ApplyColumnShares sets new ones from the list's real width.
  static constexpr int kWidths[] = {100, 60, 70, 50, 50, 100, 70, 50, 50, 50, 70, 40, 50};
  return ColumnsOf(FareColumnCaptions(), kWidths);
}

std::vector<ReportColumn> AgencyColumns() {
  static constexpr int kWidths[] = {150, 260, 80, 80};
  return ColumnsOf(AgencyColumnCaptions(), kWidths);
}

QAction* Item(QMenu* menu, const char* name, const char* caption, bool enabled = true) {
  // The menu owns the action it returns, so the pointers kept in menus_ are for use, not for
  // deletion.
  QAction* action = Named(menu->addAction(Text(caption)), name);
  action->setEnabled(enabled);
  return action;
}

void Separator(QMenu* menu, const char* name) { Named(menu->addSeparator(), name); }

// A command on the trains of the list or of the tree takes its key while that view has the focus:
// the list's item and the tree's share a key without clashing, and the menus show it.
void CommandKey(QAction* action, const char* key, QWidget* view) {
  action->setShortcut(QKeySequence(QString::fromLatin1(key)));
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  action->setShortcutVisibleInContextMenu(true);
  view->addAction(action);
}

// services.ini's time limit for a post, where it sets one, over the client's own.
FormPostClientOptions WithRequestTimeout(FormPostClientOptions limits, const ServiceSettings& services) {
  // Replaces the total time limit alone; the caller's other limits pass through unchanged.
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
  NameMainWindowControls(*this);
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
  // The returned function holds this window by pointer, so it must not outlive it. Callers get a
  // plain post function and need not know about the waiter or the client.
  return [this](const std::string& body, const std::string& url) { return waiter_.PostForm(IdHTTP1, body, url); };
}

bool TForm1::RunSeveralRequests(
    const std::function<void(const FormPost& post, const PostCancel& cancel, const WaitProgress& progress)>& work) {
  return waiter_.Run([&](PostCancel& cancel, const WaitProgress& progress) {
    const FormPost post = [this, &cancel](const std::string& body, const std::string& url) {
      return IdHTTP1.PostForm(body, url, &cancel);
    };
    work(post, cancel, progress);
  });
}

void TForm1::BuildControls() {
  auto* client = Named(new AnchoredClient(this, QSize(kDesignClientWidth, kDesignClientHeight)), "Client");
  setCentralWidget(client);

  query_bar_ = Named(new QueryBarWidget(client), "GroupBox1");
  client->Place(query_bar_, {8, 8, 777, 57}, kLeft | kTop | kRight);
  waiter_.AddCloseButton(query_bar_->CloseButton());  // "关闭" during a post closes as the close box does

  // Every copy of this window is headed by whatever the date box shows at that moment.
  const auto copy = [this](std::size_t copied_columns) {
    return ResultListBoxWidget::Copy{copied_columns, [this] { return query_bar_->DayText(); }, seams_.dialogs,
                                     seams_.clipboard};
  };
  const QString hint = Text("单击右键弹出菜单，选择操作");
  ticket_list_ = new ResultListBoxWidget(client, {"GroupBox2", "ListView1", "PopupMenu1"}, Text("余票信息"),
                                         TicketColumns(), true, hint, TicketListShares(), copy(kTicketColumnsCopied));
  ticket_list_->List()->SetHotTracking(true);
  ticket_list_->List()->SetSortKinds(TicketSortKinds());
  ticket_list_->List()->SetDayMarkColumns(kTicketDayMarks);
  client->Place(ticket_list_, {8, 72, 777, 193}, kLeft | kTop | kRight);
  // The day cells stand over the list in its box, hidden until first filled.
  day_strip_ = Named(new DayCellsWidget(ticket_list_), "DayCells");
  static_cast<QVBoxLayout*>(ticket_list_->layout())->insertWidget(0, day_strip_);
  connect(day_strip_, &DayCellsWidget::DayChosen, this, [this](int index) { Run([this, index] { DayCellChosen(index); }); });

  fare_list_ = new ResultListBoxWidget(client, {"GroupBox3", "ListView2", "PopupMenu2"}, Text("票价信息"),
                                       FareColumns(), false, hint, FareListShares(), copy(kFareColumnsCopied));
  client->Place(fare_list_, {8, 272, 777, 81}, kLeft | kTop | kRight);

  agency_list_ = new ResultListBoxWidget(client, {"GroupBox4", "ListView3", "PopupMenu3"}, Text("代售点"),
                                         AgencyColumns(), true, hint, AgencyListShares(), copy(kAgencyColumnsCopied));
  agency_list_->List()->SetSortKinds(std::vector<SortKind>(AgencyColumns().size(), SortKind::Text));
  client->Place(agency_list_, {8, 360, 601, 161}, kLeft | kTop | kRight | kBottom);

  agency_box_ = Named(new AgencyBoxWidget(client, {Text("请选择省份"), Text("请选择城市名称"), Text("地址中包含")}),
                      "GroupBox5");
  client->Place(agency_box_, {616, 360, 169, 161}, kTop | kRight | kBottom);

  Panel1 = Named(new AnalysisPanelWidget(client, [this](const std::function<void()>& handler) { Run(handler); }),
                 "Panel1");
  Panel1->raise();
  client->AfterResize([this] { Run([this] { FormResize(); }); });

  status_.StatusBar1 = Named(new QStatusBar(this), "StatusBar1");
  setStatusBar(status_.StatusBar1);
  // The first panel takes five eighths of the bar whenever the bar changes size.
  auto* panels = Named(new StatusPanels(status_.StatusBar1, &FirstStatusPanelWidth), "StatusPanels");
  status_.StatusPanel0 = panels->Add("StatusPanel0", QString(), kStatusPanel0Width);
  status_.StatusPanel1 = panels->Add("StatusPanel1", Text("问题反馈：morvane@example.org"), kStatusPanel1Width);
  status_.StatusBar1->addWidget(panels, 1);
  status_.RequestProgress = Named(new QProgressBar(status_.StatusBar1), "RequestProgress");
  status_.RequestProgress->setTextVisible(true);
  status_.RequestProgress->setFormat(Text("%v / %m"));
  status_.RequestProgress->setMaximumWidth(160);
  status_.RequestProgress->hide();
  status_.StatusBar1->addPermanentWidget(status_.RequestProgress);
  waiter_.SetProgress([progress = status_.RequestProgress](std::size_t done, std::size_t total) {
    progress->setRange(0, static_cast<int>(total));
    progress->setValue(static_cast<int>(std::min(done, total)));
    progress->show();
  });
  // A message of the bar stands over the panels while it shows.
  waiter_.SetNotice([bar = status_.StatusBar1, progress = status_.RequestProgress](WaitNotice notice) {
    constexpr int kGivenUpShownMs = 8000;
    if (notice != WaitNotice::kWaiting) progress->hide();
    switch (notice) {
      case WaitNotice::kWaiting:
        bar->showMessage(Text("正在查询……按 Esc 取消"));
        break;
      case WaitNotice::kEnded:
        bar->clearMessage();
        break;
      case WaitNotice::kGivenUp:
        bar->showMessage(Text("查询已取消"), kGivenUpShownMs);
        break;
    }
  });
}

QAction* TForm1::Command(QAction* action, void (TForm1::*handler)()) {
  connect(action, &QAction::triggered, this, [this, handler] { Run([this, handler] { (this->*handler)(); }); });
  return action;
}

void TForm1::BuildMenus() {
  auto* bar = Named(new QMenuBar(this), "MainMenu1");
  setMenuBar(bar);

  QMenu* file = Named(bar->addMenu(Text("文件")), "N2Menu");
  Named(file->menuAction(), "N2");
  Command(Item(file, "N3", "网络连接测试"), &TForm1::N3Click);
  Command(Item(file, "N33", "使用说明"), &TForm1::N33Click);
  Separator(file, "N4");
  Command(Item(file, "N5", "关闭"), &TForm1::N5Click);

  QMenu* sites = Named(bar->addMenu(Text("列车查询网站")), "N16Menu");
  Named(sites->menuAction(), "N16");
  Command(Item(sites, "N17", "酷讯火车票"), &TForm1::N17Click);
  Command(Item(sites, "N18", "中国火车票网"), &TForm1::N18Click);
  Command(Item(sites, "N19", "火车网"), &TForm1::N19Click);
  Command(Item(sites, "N20", "中国铁路时刻网"), &TForm1::N20Click);
  Command(Item(sites, "N581", "58火车票"), &TForm1::N581Click);
  Command(Item(sites, "N21", "火车票余票查询"), &TForm1::N21Click);
  Command(Item(sites, "N22", "极品时刻表"), &TForm1::N22Click);
  Command(Item(sites, "N23", "铁路客户服务中心"), &TForm1::N23Click);
  sites->setToolTipsVisible(true);  // the hint of a link without an address

  QAction* timetable = Command(Named(bar->addAction(Text("列车时刻查询")), "N31"), &TForm1::N31Click);
  Command(Named(bar->addAction(Text("下载最新版本")), "N24"), &TForm1::N24Click);
  Command(Named(bar->addAction(Text("有票提醒")), "WatchList"), &TForm1::WatchListClick);
  // Several days: the query, and the classes the day cells count.
  QMenu* days = Named(bar->addMenu(Text("多日余票")), "DayCellsMenu");
  Named(days->menuAction(), "DayCellsMenuItem");
  QAction* ask_days = Command(Item(days, "DayCellsQuery", "查询多日余票"), &TForm1::DayCellsClick);
  ask_days->setShortcut(QKeySequence(QString::fromLatin1(kDayCellsKey)));
  QMenu* counted = Named(days->addMenu(Text("统计席别")), "DayCellsClassMenu");
  Named(counted->menuAction(), "DayCellsClasses");
  auto* classes = new QActionGroup(counted);
  const std::vector<DayCellClassChoice>& choices = DayCellClassChoices();
  for (std::size_t choice = 0; choice < choices.size(); ++choice) {
    const std::string name = "DayCellsClass" + std::to_string(choice);
    QAction* item = Item(counted, name.c_str(), choices[choice].Caption.c_str());
    item->setCheckable(true);
    item->setChecked(choice == 0);
    classes->addAction(item);
    connect(item, &QAction::triggered, this, [this, choice] {
      Run([this, choice] {
        day_cells_.CountClasses(DayCellClassChoices()[choice].Classes);
        ShowDayCells();
      });
    });
  }
  ShowLinkStates();
  ShowItemToolTips(*bar);  // the hint of "下载最新版本" without an address

  QMenu* tickets = ticket_list_->Menu();
  menus_.N1 = Item(tickets, "N1", "查询票价");
  menus_.N6 = Item(tickets, "N6", "发站 代售点", false);
  menus_.N7 = Item(tickets, "N7", "到站 代售点", false);
  menus_.N30 = Command(Item(tickets, "N30", "列车时刻查询"), &TForm1::N30Click);
  QAction* watch_train1 = Item(tickets, "WatchTrain1", "有票提醒");
  QAction* longer_stretch1 = Item(tickets, "LongerStretch1", "查找更长区间");
  Separator(tickets, "N8");
  ticket_list_->AddSelectAllItem("N9");
  ticket_list_->AddCopyItem("N10");
  Separator(tickets, "N28");
  menus_.N29 = Command(Item(tickets, "N29", "车次分析", false), &TForm1::N29Click);

  fare_list_->AddCopyItem("N11");

  agency_list_->AddSelectAllItem("N12");
  agency_list_->AddCopyItem("N13");
  QMenu* agencies = agency_list_->Menu();
  Separator(agencies, "N14");
  Command(Item(agencies, "Google1", "Google 地图搜索"), &TForm1::Google1Click);
  Command(Item(agencies, "N15", "百度 地图搜索"), &TForm1::N15Click);

  menus_.PopupMenu4 = Named(new QMenu(this), "PopupMenu4");
  menus_.N25 = Item(menus_.PopupMenu4, "N25", "查询票价");
  menus_.N26 = Item(menus_.PopupMenu4, "N26", "发站 代售点");
  menus_.N27 = Item(menus_.PopupMenu4, "N27", "到站 代售点");
  menus_.N32 = Command(Item(menus_.PopupMenu4, "N32", "列车时刻查询"), &TForm1::N30Click);
  menus_.WatchTrain4 = Item(menus_.PopupMenu4, "WatchTrain4", "有票提醒");
  QAction* longer_stretch4 = Item(menus_.PopupMenu4, "LongerStretch4", "查找更长区间");

  for (const auto& [list_item, tree_item, key] : {std::tuple{menus_.N1, menus_.N25, kFaresKey},
                                                  std::tuple{menus_.N30, menus_.N32, kTimetableKey},
                                                  std::tuple{watch_train1, menus_.WatchTrain4, kWatchKey}}) {
    CommandKey(list_item, key, ticket_list_->List());
    CommandKey(tree_item, key, Panel1->Tree());
  }

  // The handlers that ask which item was chosen.
  for (QAction* fares : {menus_.N1, menus_.N25}) {
    connect(fares, &QAction::triggered, this, [this, fares] { Run([this, fares] { N1Click(fares); }); });
  }
  for (QAction* station : {menus_.N6, menus_.N7, menus_.N26, menus_.N27}) {
    connect(station, &QAction::triggered, this, [this, station] { Run([this, station] { N6Click(station); }); });
  }
  for (QAction* watch : {watch_train1, menus_.WatchTrain4}) {
    connect(watch, &QAction::triggered, this, [this, watch] { Run([this, watch] { WatchTrainsClick(watch); }); });
  }
  AddTransferCommands(*bar, *timetable);
  for (QAction* longer : {longer_stretch1, longer_stretch4}) {
    connect(longer, &QAction::triggered, this, [this, longer] { Run([this, longer] { LongerStretchClick(longer); }); });
  }
}

void TForm1::ConnectHandlers() {
  connect(query_bar_->QueryButton(), &QPushButton::clicked, this, [this] { Run([this] { Button1Click(); }); });
  connect(query_bar_->CloseButton(), &QPushButton::clicked, this, [this] { Run([this] { Button2Click(); }); });

  const std::tuple<ResultListBoxWidget*, void (TForm1::*)(), void (TForm1::*)()> lists[] = {
      {ticket_list_, &TForm1::N9Click, &TForm1::N10Click},
      {fare_list_, nullptr, &TForm1::N11Click},
      {agency_list_, &TForm1::N12Click, &TForm1::N13Click}};
  for (const auto& [list, select_all, copy] : lists) {
    if (select_all != nullptr) {
      connect(list, &ResultListBoxWidget::SelectAllChosen, this,
              [this, select_all = select_all] { Run([this, select_all] { (this->*select_all)(); }); });
    }
    connect(list, &ResultListBoxWidget::CopyChosen, this, [this, copy = copy] { Run([this, copy] { (this->*copy)(); }); });
  }
  ReportListView* tickets = ticket_list_->List();
  connect(tickets, &ReportListView::RowSelectionChanged, this,
          [this](int row) { Run([this, row] { ListView1SelectItem(row); }); });
  // A sort moves the rows, not the choice: the selected train stays the same train.
  connect(tickets, &ReportListView::RowsReordered, this, [this](const std::vector<int>& new_row_of_old_row) {
    int& train = Query.SelectedTrainIndex;
    if (train >= 0 && static_cast<std::size_t>(train) < new_row_of_old_row.size()) {
      train = new_row_of_old_row[static_cast<std::size_t>(train)];
    }
  });

  connect(agency_box_, &AgencyBoxWidget::ProvinceChosen, this, [this] { Run([this] { ComboBox4Change(); }); });
  connect(agency_box_, &AgencyBoxWidget::FilterPressed, this, [this] { Run([this] { Edit1MouseDown(); }); });
  connect(agency_box_, &AgencyBoxWidget::QueryPressed, this,
          [this] { Run([this] { N6Click(agency_box_->QueryButton()); }); });

  connect(Panel1, &AnalysisPanelWidget::NodeChanged, this,
          [this](const QModelIndex& node) { Run([this, node] { TreeView1Change(node); }); });
  connect(Panel1, &AnalysisPanelWidget::MenuRequested, this, [this](const QPoint& at) { menus_.PopupMenu4->popup(at); });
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
        query_bar_->QueryButton()->click();
      }
      event->accept();
      return;
    case Qt::Key_Escape:
      query_bar_->CloseButton()->click();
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
  if (!leaving_ && KeepWatchingOnClose()) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

void TForm1::SetTabOrder() {
  std::vector<QWidget*> order = query_bar_->TabChain();
  // The day cells over the list: Tab stops at the current one (the arrows move between them).
  for (int cell = 0; cell < day_strip_->CellCount(); ++cell) order.push_back(day_strip_->Cell(cell));
  for (ResultListBoxWidget* list : {ticket_list_, fare_list_, agency_list_}) order.push_back(list->List());
  for (QWidget* control : agency_box_->TabChain()) order.push_back(control);
  for (QWidget* control : std::initializer_list<QWidget*>{Panel1->CloseButton(), Panel1->Tree(), Panel1->ExpandSwitch()}) {
    order.push_back(control);
  }
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void TForm1::Run(const std::function<void()>& handler) { RunHandler(seams_.dialogs, handler); }

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  frame_fit_->Showing();
  // A window can be shown again after being hidden, but FormShow must run once. The flag is set
  // first, so a further show event during FormShow does not start it again.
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

  for (ResultListBoxWidget* list : {ticket_list_, fare_list_, agency_list_}) list->ApplyColumnShares();
  PlaceAnalysisPanel();  // by the new columns; also puts back a panel the user dragged away

  status_.StatusPanel0->resize(FirstStatusPanelWidth(status_.StatusBar1->width()), status_.StatusPanel0->height());
  status_.StatusPanel1->move(status_.StatusPanel0->x() + status_.StatusPanel0->width(), status_.StatusPanel1->y());
}

ScreenRect TForm1::WindowPlace() const {
  QRect frame = frameGeometry();
  if (isMaximized() || isMinimized() || isFullScreen()) {
    // The normal frame, where the window goes back to, with the margins of a normal window.
    frame = normalGeometry().marginsAdded(normal_margins_.value_or(frame_fit_->FittedMargins()));
  }
  return {frame.x(), frame.y(), frame.width(), frame.height()};
}

void TForm1::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Back in the normal state the window manager has put the normal frame back (openbox sets the
  // frame before the state); while maximised the margins are not the normal ones.
  if (event->type() == QEvent::WindowStateChange && windowHandle() != nullptr &&
      !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
    normal_margins_ = windowHandle()->frameMargins();
  }
}

void TForm1::OpenAt(const ScreenRect& kept, bool maximized) {
  // The screen the kept place stood on, if it is still there; else the window's own.
  const QScreen* place = QGuiApplication::screenAt(QPoint(kept.Left + kept.Width / 2, kept.Top + kept.Height / 2));
  if (place == nullptr) place = screen();
  if (place == nullptr) return;
  const QRect area = place->availableGeometry();
  const ScreenRect fitted =
      FitWindowPlace(kept, {area.x(), area.y(), area.width(), area.height()}, kOuterWidth, kOuterHeight);
  frame_fit_->StartAt(QSize(fitted.Width, fitted.Height), QPoint(fitted.Left, fitted.Top));
  if (maximized) frame_fit_->MaximizeAtFit();
}

void TForm1::FormCreate() {
  FormReady = false;
  agency_box_->Reset();
  query_bar_->SetDays(Text("请选择查询日期"), QueryDateItems(seams_.clock.Today()));
  Query.SelectedTrainIndex = -1;
  QStringList stations;
  for (const std::string& name : StationNames()) stations.push_back(QtTextFromUtf8(name));
  query_bar_->SetStationNames(stations);
  RouteDayCells days_on_sale;  // the cells named for screen readers before they are first filled
  days_on_sale.Begin({}, {}, seams_.clock.Today());
  day_strip_->ShowCells(days_on_sale);
  FormReady = true;
}

// Goes through closeEvent, so a request still running is dealt with before the window may close.
void TForm1::Button2Click() { close(); }

void TForm1::N5Click() { close(); }

}  // namespace morvane
