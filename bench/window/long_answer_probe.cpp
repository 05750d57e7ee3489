// The main window's resident memory with a long remaining-ticket answer shown: the window is made
// and painted, its memory taken, then a query is answered by a server in another process (so
// that the answer's own bytes count only as far as the window keeps them) and the memory taken
// again once the list and the tree are painted; also the time from the click to that paint.
// Prints one key=value line.
//
//   morvane_long_answer_probe BASE_URL [--collapsed]

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTreeView>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "app/main_window.h"
#include "widgets/report_list_widget.h"
#include "platform/qt_application.h"
#include "platform/recording_seams.h"
#include "startup_probe.h"

namespace {

template <typename Widget>
Widget* Find(const QWidget& window, const char* name) {
  auto* widget = window.findChild<Widget*>(QString::fromLatin1(name));
  if (widget == nullptr) {
    std::fprintf(stderr, "morvane_long_answer_probe: no %s\n", name);
    std::exit(1);
  }
  return widget;
}

// Paints every shown window now, as the event loop would.
void Settle(QWidget& window) {
  QApplication::processEvents();
  window.repaint();
  QApplication::processEvents();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: morvane_long_answer_probe BASE_URL [--collapsed]\n");
    return 2;
  }
  const std::string base_url = argv[1];
  const bool expanded = !(argc > 2 && std::string_view(argv[2]) == "--collapsed");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  morvane::SetUpApplication();

  const auto directory =
      std::filesystem::temp_directory_path() / ("morvane-long-answer-" + std::to_string(getpid()));
  std::filesystem::create_directories(directory);
  std::ofstream(directory / "services.ini") << "[services]\nTicketServiceBase=" << base_url
                                            << "\nTimetableServiceBase=" << base_url << "\n";
  std::ofstream(directory / "init.ini") << "[init]\r\nstart=\r\narrive=\r\nexpand=" << (expanded ? 1 : 0)
                                        << "\r\n";
  int rows = 0;
  long shown_kib = 0;
  long answered_kib = 0;
  long peak_kib = 0;
  double query_ms = 0;
  long shown_anon_kib = 0;
  long answered_anon_kib = 0;
  {
    morvane::RecordingSeams seams(morvane::CivilDate{2026, 12, 18}, directory);
    morvane::TForm1 window(seams.Seams());
    window.show();
    Settle(window);
    Find<QComboBox>(window, "ComboBox1")->setCurrentIndex(1);
    Find<QComboBox>(window, "ComboBox2")->setEditText(QString::fromUtf8("北京"));
    Find<QComboBox>(window, "ComboBox3")->setEditText(QString::fromUtf8("上海"));
    Settle(window);
    shown_kib = morvane::bench::StatusKiB("VmRSS");
    shown_anon_kib = morvane::bench::StatusKiB("RssAnon");

    const double clicked = morvane::bench::Now(CLOCK_MONOTONIC);
    Find<QPushButton>(window, "Button1")->click();
    Settle(window);
    query_ms = (morvane::bench::Now(CLOCK_MONOTONIC) - clicked) * 1000.0;
    rows = Find<morvane::ReportListView>(window, "ListView1")->RowCount();
    answered_kib = morvane::bench::StatusKiB("VmRSS");
    answered_anon_kib = morvane::bench::StatusKiB("RssAnon");
    peak_kib = morvane::bench::StatusKiB("VmHWM");
    if (!seams.dialogs.boxes.empty()) {
      std::fprintf(stderr, "morvane_long_answer_probe: the query showed \"%s\"\n",
                   seams.dialogs.boxes.front().text.toUtf8().constData());
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  // The anonymous growth leaves out the shared libraries the first request loads (libcurl and its
  // own), which cost the same for any answer.
  std::printf("rows=%d expanded=%d shown_kib=%ld answered_kib=%ld growth_kib=%ld anon_growth_kib=%ld peak_kib=%ld "
              "query_ms=%.0f\n",
              rows, expanded ? 1 : 0, shown_kib, answered_kib, answered_kib - shown_kib,
              answered_anon_kib - shown_anon_kib, peak_kib, query_ms);
  return rows > 0 ? 0 : 1;
}
