// The main window with 50,000 ticket rows, driven headless against a loopback server: the query
// (click to filled list and tree), select-all and copy, and page-by-page scrolling. Each is shown
// beside a baseline of the same run: the bare HTTP transfer and parse for the query, and a plain
// QTableView over a trivial model of the same shape for selection and scrolling.

#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "app/main_window.h"
#include "widgets/report_list_widget.h"
#include "platform/recording_seams.h"
#include "queries/remaining_ticket_query.h"
#include "queries/ticket_service.h"
#include "support/scripted_server.h"
#include "ticket_answer.h"
#include "web/form_post_client.h"
#include "web/text_primitives.h"

namespace {

using Clock = std::chrono::steady_clock;
using morvane::test::MakeReply;

constexpr int kTrains = 50000;
constexpr int kColumns = 16;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

const std::string& Reply() {
  static const std::string reply = MakeReply(morvane::bench::MakeTicketAnswerOfTrains(kTrains));
  return reply;
}

// The main window as a user finds it after a query of 50,000 trains, with recorded seams and
// services.ini in a temporary directory pointing at the loopback server.
class WindowUnderTest {
 public:
  WindowUnderTest()
      : directory_(MakeDirectory()), seams_(morvane::CivilDate{2011, 5, 5}, directory_) {
    std::ofstream(directory_ / "services.ini") << "[services]\nTicketServiceBase=" << server_.BaseUrl()
                                               << "\nTimetableServiceBase=" << server_.BaseUrl() << "\n";
    std::ofstream(directory_ / "init.ini") << "[init]\r\nstart=\r\narrive=\r\nexpand=0\r\n";
    form_ = std::make_unique<morvane::TForm1>(seams_.Seams());
    form_->show();
    QApplication::processEvents();
    Find<QComboBox>("ComboBox1")->setCurrentIndex(1);
    Find<QComboBox>("ComboBox2")->setEditText(QString::fromUtf8("北京"));
    Find<QComboBox>("ComboBox3")->setEditText(QString::fromUtf8("上海"));
  }

  ~WindowUnderTest() {
    form_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  template <typename Widget>
  Widget* Find(const char* name) const {
    auto* widget = form_->findChild<Widget*>(QString::fromLatin1(name));
    if (widget == nullptr) throw std::runtime_error(name);
    return widget;
  }

  morvane::ReportListView* List() const { return Find<morvane::ReportListView>("ListView1"); }

  // Returns once the list holds the answer's rows and the tree is built.
  void Query() {
    server_.Enqueue({Reply()});
    Find<QPushButton>("Button1")->click();
    if (List()->RowCount() != kTrains) throw std::runtime_error("the query did not fill the list");
  }

  morvane::test::ScriptedServer& Server() { return server_; }
  morvane::RecordingSeams& Seams() { return seams_; }

 private:
  static std::filesystem::path MakeDirectory() {
    const auto path = std::filesystem::temp_directory_path() / ("morvane-window-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    return path;
  }

  std::filesystem::path directory_;
  morvane::RecordingSeams seams_;
  morvane::test::ScriptedServer server_;
  std::unique_ptr<morvane::TForm1> form_;
};

// Made on first use and ended in main while the application still exists: a window destroyed
// after the application crashes at exit.
std::unique_ptr<WindowUnderTest>& WindowSlot() {
  static std::unique_ptr<WindowUnderTest> slot;
  return slot;
}

WindowUnderTest& Window() {
  std::unique_ptr<WindowUnderTest>& slot = WindowSlot();
  if (!slot) slot = std::make_unique<WindowUnderTest>();
  return *slot;
}

// The baseline view: 50,000 rows of short constant texts in 16 columns, nothing else.
class PlainModel final : public QAbstractTableModel {
 public:
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kTrains; }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kColumns; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return index.column() == 0 ? QStringLiteral("K1234(北京-上海)") : QStringLiteral("有");
  }
};

QTableView& PlainView() {
  static QTableView* view = [] {
    auto* table = new QTableView;
    table->setModel(new PlainModel);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(Window().List()->verticalHeader()->defaultSectionSize());
    table->resize(Window().List()->size());
    table->show();
    QApplication::processEvents();
    return table;
  }();
  return *view;
}

// --- The query ---

// Argument 1: with the tree's "expand all" switch on, as on a first run.
void BM_QueryFillAndTree(benchmark::State& state) {
  WindowUnderTest& window = Window();
  window.Find<QCheckBox>("CheckBox1")->setChecked(state.range(0) == 1);
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    window.Query();
    state.SetIterationTime(Seconds(start));
  }
  window.Find<QCheckBox>("CheckBox1")->setChecked(false);
}

// The same query and the first paint of the filled window that follows it.
void BM_QueryAndFirstPaint(benchmark::State& state) {
  WindowUnderTest& window = Window();
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    window.Query();
    window.List()->window()->repaint();
    state.SetIterationTime(Seconds(start));
  }
}

// Baseline: the same answer over the same loopback server with the window's HTTP client, no window.
void BM_HttpTransferOnly(benchmark::State& state) {
  WindowUnderTest& window = Window();
  morvane::FormPostClient client;
  const std::string url = window.Server().BaseUrl() + std::string(morvane::kRemainingTicketPath);
  const std::string body = morvane::BuildRemainingTicketBody("12", "20", "x", "y");
  for (auto _ : state) {
    window.Server().Enqueue({Reply()});
    const Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(client.PostForm(body, url).size());
    state.SetIterationTime(Seconds(start));
  }
}

// Baseline: conversion to working text and parse of the same answer, no window.
void BM_DecodeAndParseOnly(benchmark::State& state) {
  const std::string answer = morvane::bench::MakeTicketAnswerOfTrains(kTrains);
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const std::string text = morvane::AnsiFromUtf8(answer);
    benchmark::DoNotOptimize(morvane::ParseRemainingTicketAnswer(morvane::TrimBlanksView(text)).Rows.size());
    state.SetIterationTime(Seconds(start));
  }
}

// --- Select-all and copy ---

void ClearSelection(QAbstractItemView& view) {
  view.selectionModel()->clearSelection();
  QApplication::processEvents();
}

void BM_SelectAll(benchmark::State& state) {
  WindowUnderTest& window = Window();
  if (window.List()->RowCount() != kTrains) window.Query();
  auto* select_all = window.Find<QAction>("N9");
  for (auto _ : state) {
    ClearSelection(*window.List());
    const Clock::time_point start = Clock::now();
    select_all->trigger();
    state.SetIterationTime(Seconds(start));
  }
}

void BM_Copy(benchmark::State& state) {
  WindowUnderTest& window = Window();
  if (window.List()->RowCount() != kTrains) window.Query();
  window.Find<QAction>("N9")->trigger();
  auto* copy = window.Find<QAction>("N10");
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    copy->trigger();
    state.SetIterationTime(Seconds(start));
  }
  state.counters["clipboard_chars"] = static_cast<double>(window.Seams().clipboard.text.size());
}

void BM_SelectAllAndCopy(benchmark::State& state) {
  WindowUnderTest& window = Window();
  if (window.List()->RowCount() != kTrains) window.Query();
  auto* select_all = window.Find<QAction>("N9");
  auto* copy = window.Find<QAction>("N10");
  for (auto _ : state) {
    ClearSelection(*window.List());
    const Clock::time_point start = Clock::now();
    select_all->trigger();
    copy->trigger();
    state.SetIterationTime(Seconds(start));
  }
}

// Baseline: selecting every row of the plain view.
void BM_PlainViewSelectAll(benchmark::State& state) {
  QTableView& view = PlainView();
  for (auto _ : state) {
    ClearSelection(view);
    const Clock::time_point start = Clock::now();
    view.selectAll();
    state.SetIterationTime(Seconds(start));
  }
}

// --- Sorting ---

// One click on a column's header of the 50,000-row list with a train selected, and the repaint;
// the list goes back to the service's order between iterations (not timed).
void BM_SortByColumn(benchmark::State& state) {
  WindowUnderTest& window = Window();
  if (window.List()->RowCount() != kTrains) window.Query();
  morvane::ReportListView* list = window.List();
  const int column = static_cast<int>(state.range(0));
  for (auto _ : state) {
    while (list->SortColumn() != -1) list->SortByColumn(list->SortColumn());
    ClearSelection(*list);
    list->SetRowSelected(kTrains / 2, true);
    const Clock::time_point start = Clock::now();
    list->SortByColumn(column);
    list->viewport()->repaint();
    state.SetIterationTime(Seconds(start));
  }
  while (list->SortColumn() != -1) list->SortByColumn(list->SortColumn());
}

// Baseline: Qt's own sort of the same rows, through a sort proxy over the list's model.
void BM_ProxySort(benchmark::State& state) {
  WindowUnderTest& window = Window();
  if (window.List()->RowCount() != kTrains) window.Query();
  QSortFilterProxyModel proxy;
  proxy.setSourceModel(window.List()->model());
  const int column = static_cast<int>(state.range(0));
  for (auto _ : state) {
    proxy.sort(-1);
    const Clock::time_point start = Clock::now();
    proxy.sort(column);
    state.SetIterationTime(Seconds(start));
  }
}

// --- Scrolling ---

// One iteration is one page down and the repaint of the list; at the bottom it starts again at
// the top (not timed).
void PageDownAndRepaint(benchmark::State& state, QAbstractItemView& view) {
  QScrollBar* bar = view.verticalScrollBar();
  bar->setValue(0);
  QApplication::processEvents();
  for (auto _ : state) {
    if (bar->value() == bar->maximum()) {
      bar->setValue(0);
      view.viewport()->repaint();
    }
    const Clock::time_point start = Clock::now();
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    view.viewport()->repaint();
    state.SetIterationTime(Seconds(start));
  }
  state.counters["rows_per_page"] = bar->pageStep();
}

void BM_ScrollPageDown(benchmark::State& state) {
  WindowUnderTest& window = Window();
  if (window.List()->RowCount() != kTrains) window.Query();
  window.List()->selectionModel()->clearSelection();
  PageDownAndRepaint(state, *window.List());
}

void BM_ScrollPageDownAllSelected(benchmark::State& state) {
  WindowUnderTest& window = Window();
  if (window.List()->RowCount() != kTrains) window.Query();
  window.Find<QAction>("N9")->trigger();
  PageDownAndRepaint(state, *window.List());
}

void BM_PlainViewScrollPageDown(benchmark::State& state) { PageDownAndRepaint(state, PlainView()); }

constexpr auto kMs = benchmark::kMillisecond;
constexpr auto kUs = benchmark::kMicrosecond;

BENCHMARK(BM_HttpTransferOnly)->UseManualTime()->Iterations(5)->Unit(kMs);
BENCHMARK(BM_DecodeAndParseOnly)->UseManualTime()->Iterations(5)->Unit(kMs);
BENCHMARK(BM_QueryFillAndTree)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(kMs);
BENCHMARK(BM_QueryAndFirstPaint)->UseManualTime()->Iterations(3)->Unit(kMs);
BENCHMARK(BM_PlainViewSelectAll)->UseManualTime()->Iterations(5)->Unit(kMs);
BENCHMARK(BM_SelectAll)->UseManualTime()->Iterations(5)->Unit(kMs);
BENCHMARK(BM_Copy)->UseManualTime()->Iterations(5)->Unit(kMs);
BENCHMARK(BM_SelectAllAndCopy)->UseManualTime()->Iterations(5)->Unit(kMs);
BENCHMARK(BM_SortByColumn)->Arg(0)->Arg(4)->Arg(6)->UseManualTime()->Iterations(5)->Unit(kMs);
BENCHMARK(BM_ProxySort)->Arg(0)->Arg(4)->Arg(6)->UseManualTime()->Iterations(5)->Unit(kMs);
BENCHMARK(BM_PlainViewScrollPageDown)->UseManualTime()->Iterations(2000)->Unit(kUs);
BENCHMARK(BM_ScrollPageDown)->UseManualTime()->Iterations(2000)->Unit(kUs);
BENCHMARK(BM_ScrollPageDownAllSelected)->UseManualTime()->Iterations(2000)->Unit(kUs);

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Morvane"));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  WindowSlot().reset();
  return 0;
}
