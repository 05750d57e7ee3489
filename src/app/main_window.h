#pragma once

// TForm1, the main window: query bar, the three result lists, the agency query box, the floating
// analysis panel, the status bar and the menus. Handlers are named after control and event; each
// runs through RunHandler, so no failure escapes into Qt.

#include <QMainWindow>
#include <QMargins>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lists/day_cells.h"
#include "platform/platform_seams.h"
#include "platform/request_waiter.h"
#include "queries/route_and_day.h"
#include "queries/service_requests.h"
#include "settings/service_settings.h"
#include "settings/window_place.h"
#include "web/form_post_client.h"

class QAction;
class QLabel;
class QProgressBar;
class QMenu;
class QMenuBar;
class QStatusBar;
class QSystemTrayIcon;
class QModelIndex;

namespace morvane {

class AgencyBoxWidget;
class AnalysisPanelWidget;
class DayCellsWidget;
class LongerStretchWindow;
class OuterFrameFit;
class QueryBarWidget;
class ResultListBoxWidget;
class TForm2;
class TransferPlansWindow;
class WatchListWindow;
struct WatchDefinition;

// What the remaining-ticket query leaves for the commands that act on its rows: the route and
// day it went out for (the fare query and the watch ask about the same) and the row last chosen.
struct TicketQueryState {
  std::optional<RouteAndDay> Route;  // nothing before a query has gone out
  int SelectedTrainIndex = -1;       // row of ListView1 last selected or deselected
};

class TForm1 final : public QMainWindow {
  Q_OBJECT

 public:
  // client_limits: for both windows' clients; the defaults are the program's, tests set smaller.
  explicit TForm1(PlatformSeams seams, QWidget* parent = nullptr, FormPostClientOptions client_limits = {});
  ~TForm1() override;

  const TicketQueryState& QueryState() const { return Query; }
  bool IsFormReady() const { return FormReady; }
  const ServiceSettings& Services() const { return services_; }
  // Every post of the program's windows waits through this one.
  RequestWaiter& Waiter() { return waiter_; }
  // A post through IdHTTP1 that waits as every post of the window does.
  FormPost WaitingPost();
  // A run of several requests (a paced search through IdHTTP1), waited for as one post is, its
  // progress in a bar of the status bar. work runs on the waiter's worker thread: post, cancel and
  // progress are for it alone. False when the user gave it up with Esc.
  bool RunSeveralRequests(
      const std::function<void(const FormPost& post, const PostCancel& cancel, const WaitProgress& progress)>& work);

  void FormCreate();
  void FormShow();         // once, when first shown: the settings file, and the usage note on a first run
  void FormCloseQuery();   // at every close: writes the settings file
  void FormResize();       // after every size change, once the client area has placed the controls
  void Button1Click();
  void Button2Click();
  void N5Click();
  void ListView1SelectItem(int row);
  void Edit1MouseDown();

  // Fares (N1, N25) and sales agencies (Button3, N6, N7, N26, N27): the sender decides.
  void N1Click(QObject* sender);
  void ComboBox4Change();
  void N6Click(QObject* sender);

  // The timetable window: of the selected train (N30, N32), or as it was (N31).
  void N30Click();
  void N31Click();
  TForm2* TimetableWindow() const { return Form2.get(); }

  // Select-all and copy.
  void N9Click();
  void N10Click();
  void N11Click();
  void N12Click();
  void N13Click();

  // Site links, the download page, map searches, the usage note and the connection test.
  void N17Click();
  void N18Click();
  void N19Click();
  void N20Click();
  void N581Click();
  void N21Click();
  void N22Click();
  void N23Click();
  void N24Click();
  void Google1Click();
  void N15Click();
  void N33Click();
  void N3Click();

  // Ticket watches: of the chosen trains of the list or the tree, the watch list, and an event's
  // train shown (its route queried, the train selected).
  void WatchTrainsClick(QObject* sender);
  void WatchListClick();
  void ShowWatchedTrain(const WatchDefinition& watch, const std::string& train_code);
  WatchListWindow& Watches();
  // The seat classes and threshold of a new watch; nothing when the user cancels. Tests replace it.
  std::function<std::optional<std::pair<std::vector<std::size_t>, long>>()> ChooseWatchClasses;
  // How often a watch waiting for its day's sale reads the clock; tests with a fast clock shorten it.
  std::optional<std::chrono::milliseconds> WatchSaleRecheck;
  // At a close with watches that poll: whether the window goes to the tray (or the task bar where
  // the desktop has no tray) and the watches go on; false when the close goes ahead.
  bool KeepWatchingOnClose();
  // The tray icon while the window is closed to it; none before.
  QSystemTrayIcon* TrayIcon() const { return tray_; }

  // Plans with one change for the query bar's route and day, in their window; a click on a train
  // there queries its route and selects it.
  void TransferPlansClick();
  TransferPlansWindow& TransferPlans();
  // A longer stretch of the chosen train of the list or the tree, in a small window whose command
  // queries the stretch chosen there.
  void LongerStretchClick(QObject* sender);
  LongerStretchWindow* StretchWindow() const { return stretch_window_; }

  // The analysis panel.
  void PlaceAnalysisPanel();
  void TreeView1Change(const QModelIndex& node);
  void N29Click();

  // Several days at a glance: every day on sale of the query bar's route asked into the day cells
  // above the ticket list ("多日余票"), and a day's cell chosen into the list.
  void DayCellsClick();
  void DayCellChosen(int index);
  const RouteDayCells& DayCells() const { return day_cells_; }
  // The time the day cells' answers are kept by (fresh within their minute); tests set it.
  std::function<std::chrono::system_clock::time_point()> DayCellsNow = [] { return std::chrono::system_clock::now(); };

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildControls();
  void BuildMenus();
  void ConnectHandlers();
  void SetTabOrder();
  void Run(const std::function<void()>& handler);
  // A menu item that runs a handler of this window.
  QAction* Command(QAction* action, void (TForm1::*handler)());
  // The commands that act on an answer's stations and trains: their captions, and whether an
  // answer is there for them.
  void SetAnswerCommands(const QString& from_item, const QString& to_item, bool enabled);
  TForm2& EnsureForm2();
  // The outer frame as the settings file keeps it: where the window stands, or would stand
  // when not maximised; and a kept place, fitted to its screen, as the place to open at.
  ScreenRect WindowPlace() const;
  void OpenAt(const ScreenRect& kept, bool maximized);
  void SearchMap(const std::string& base, const char* path_and_key);
  // The links whose address is not set are disabled, with a hint that says where to set it.
  void ShowLinkStates();
  void OpenSite(const std::string& base, const char* path);
  // "换乘方案" in the menu bar after after_in_bar, and in the ticket list's menu.
  void AddTransferCommands(QMenuBar& bar, QAction& after_in_bar);
  // The station boxes read into route as the ticket query reads them; false after a message.
  bool ReadQueryStations(RouteAndDay& route, std::vector<std::string>& unlisted);
  // The ticket query's outcome for the day cells of its route: the day's cell and the list's mark.
  void NoteTicketQuery(const std::variant<TicketAnswer, QueryFailure>& posted);
  void ShowDayCells();
  std::int64_t DayCellsMinute() const;

  PlatformSeams seams_;
  ServiceSettings services_;
  RequestWaiter waiter_;
  FormPostClientOptions client_limits_;
  FormPostClient IdHTTP1;
  TicketQueryState Query;
  bool FormReady = false;
  OuterFrameFit* frame_fit_ = nullptr;  // the outer size and centring, for the window manager's frame
  bool shown_before_ = false;
  // The frame's margins when the window was last seen in its normal state: a window manager
  // may draw a maximised window with other margins (openbox: no borders).
  std::optional<QMargins> normal_margins_;
  std::unique_ptr<TForm2> Form2;        // created on first use, kept to the end
  std::unique_ptr<WatchListWindow> watch_list_;  // created when shown, with the stored watches
  TransferPlansWindow* transfer_plans_ = nullptr;  // a child window, made on first use
  QSystemTrayIcon* tray_ = nullptr;
  LongerStretchWindow* stretch_window_ = nullptr;  // created on first use
  bool leaving_ = false;  // the close asked for goes ahead, watches or not

  // The window's parts, each owning its controls under their design names.
  QueryBarWidget* query_bar_ = nullptr;        // GroupBox1: day, stations, Button1, Button2
  ResultListBoxWidget* ticket_list_ = nullptr;  // GroupBox2, ListView1, PopupMenu1
  ResultListBoxWidget* fare_list_ = nullptr;    // GroupBox3, ListView2, PopupMenu2
  ResultListBoxWidget* agency_list_ = nullptr;  // GroupBox4, ListView3, PopupMenu3
  AgencyBoxWidget* agency_box_ = nullptr;       // GroupBox5: province, city, filter, Button3

  // The status bar and its two panels.
  struct StatusStrip {
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;
    QProgressBar* RequestProgress = nullptr;  // shown while a run of several requests goes on
  } status_;

  // The menu items whose caption or state follow the answer or the chosen train, or whose
  // handler asks which of them was chosen; the other items are only connected.
  struct AnswerMenus {
    QAction* N1 = nullptr;
    QAction* N6 = nullptr;
    QAction* N7 = nullptr;
    QAction* N30 = nullptr;
    QAction* N29 = nullptr;
    QMenu* PopupMenu4 = nullptr;
    QAction* N25 = nullptr;
    QAction* N26 = nullptr;
    QAction* N27 = nullptr;
    QAction* N32 = nullptr;
    QAction* WatchTrain4 = nullptr;
  } menus_;

  AnalysisPanelWidget* Panel1 = nullptr;  // owns GroupBox6, TreeView1, CheckBox1 and Button4

  RouteDayCells day_cells_;                  // the route's days on sale, kept until another route's query
  DayCellsWidget* day_strip_ = nullptr;      // their picture above the ticket list
  std::optional<TicketDay> day_answer_;      // a chosen day's fresh answer, for the query it runs
};

}  // namespace morvane
