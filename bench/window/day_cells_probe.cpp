// The main window's day cells filled against a service in another process: the window is made and
// shown offscreen with 北京 and 上海 in the station boxes, then either "查询多日余票" (--days) or one
// ticket query of today ("查询", --one) runs and is timed to its end, wall time and the process's
// CPU time (every thread, user and system). Prints one key=value line.
//
//   morvane_day_cells_probe BASE_URL --days|--one

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <unistd.h>

#include "app/main_window.h"
#include "platform/qt_application.h"
#include "platform/recording_seams.h"
#include "startup_probe.h"
#include "widgets/report_list_widget.h"

namespace {

// Looks a child up by type and object name together. A miss ends the process with status 1, so
// callers use the result without a null check.
template <typename Object>
Object* Find(const QWidget& window, const char* name) {
  auto* object = window.findChild<Object*>(QString::fromLatin1(name));
  if (object == nullptr) {
    std::fprintf(stderr, "morvane_day_cells_probe: no %s\n", name);
    std::exit(1);
  }
  return object;
}

// User plus system time since the process started, so only the difference of two calls measures a
// stretch of work. A tv_sec of 1 with a tv_usec of 250000 counts as 1.25.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3 || (std::string_view(argv[2]) != "--days" && std::string_view(argv[2]) != "--one")) {
    std::fprintf(stderr, "usage: morvane_day_cells_probe BASE_URL --days|--one\n");
    return 2;
  }
  const std::string base_url = argv[1];
  const bool days = std::string_view(argv[2]) == "--days";
  // Has to come before the QApplication is built, which is when Qt picks its platform plugin. A
  // value already in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  morvane::SetUpApplication();

  // The process id keeps probes running at the same time out of each other's files.
  const auto directory = std::filesystem::temp_directory_path() / ("morvane-day-cells-" + std::to_string(getpid()));
  std::filesystem::create_directories(directory);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the window exists.
  std::ofstream(directory / "services.ini") << "[services]\nTicketServiceBase=" << base_url
                                            << "\nTimetableServiceBase=" << base_url << "\n";
  std::ofstream(directory / "init.ini") << "[init]\r\nstart=\r\narrive=\r\nexpand=0\r\n";
  double wall_ms = 0;
  double cpu_ms = 0;
  int answered = 0;
  int failed = 0;
  {
    // Declared before the window that is given its seams, so it is destroyed after it. Both are
    // gone when the block ends, before the directory is removed.
    morvane::RecordingSeams seams(morvane::ChinaToday(), directory);
    morvane::TForm1 window(seams.Seams());
    window.show();
    QApplication::processEvents();
    Find<QComboBox>(window, "ComboBox1")->setCurrentIndex(1);
    Find<QComboBox>(window, "ComboBox2")->setEditText(QString::fromUtf8("北京"));
    Find<QComboBox>(window, "ComboBox3")->setEditText(QString::fromUtf8("上海"));
    // Handles what showing and filling the boxes left queued, so that it is not counted in the
    // timed stretch.
    QApplication::processEvents();

    const double began = morvane::bench::Now(CLOCK_MONOTONIC);
    const double cpu_began = CpuSeconds();
    if (days) {
      Find<QAction>(window, "DayCellsQuery")->trigger();
    } else {
      Find<QPushButton>(window, "Button1")->click();
    }
    // Inside the timed stretch, so events the query left queued count too.
    QApplication::processEvents();
    wall_ms = (morvane::bench::Now(CLOCK_MONOTONIC) - began) * 1000.0;
    cpu_ms = (CpuSeconds() - cpu_began) * 1000.0;
    if (days) {
      // Cells in any other state add to neither count.
      for (const morvane::DayCell& cell : window.DayCells().Cells()) {
        answered += cell.State == morvane::DayCellState::kAnswered ? 1 : 0;
        failed += cell.State == morvane::DayCellState::kFailed ? 1 : 0;
      }
    } else {
      // Here answered is 1 however many rows came, and failed stays 0.
      answered = Find<morvane::ReportListView>(window, "ListView1")->RowCount() > 0 ? 1 : 0;
    }
    if (!seams.dialogs.boxes.empty()) {
      std::fprintf(stderr, "morvane_day_cells_probe: the window showed \"%s\"\n",
                   seams.dialogs.boxes.front().text.toUtf8().constData());
    }
  }
  // With an error code passed in, a failed removal is ignored instead of throwing.
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  std::printf("wall_ms=%.3f cpu_ms=%.3f answered=%d failed=%d\n", wall_ms, cpu_ms, answered, failed);
  // One answered cell is enough: answered=3 failed=2 still exits with 0.
  return answered > 0 ? 0 : 1;
}
