// The main window's settings: read when it is first shown, written at every close.

#include <QCheckBox>
#include <QTimer>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "app/main_window.h"
#include "platform/handler_guard.h"
#include "platform/qt_text.h"
#include "settings/settings_file.h"
#include "settings/window_place.h"
#include "watch/watch_settings.h"
#include "widgets/analysis_panel_widget.h"
#include "widgets/query_bar_widget.h"

namespace morvane {

void TForm1::FormShow() {
  // The current directory is taken anew, not the program's own.
  const std::filesystem::path file = seams_.current_directory.Path() / kSettingsFileName;
  std::error_code error;
  const bool first_run = !std::filesystem::exists(file, error);
  // Settings files that are too large keep the defaults; what was wrong is reported once the
  // window shows, after the fields are filled.
  std::vector<std::string> problems;
  if (!services_.FileProblem.empty()) problems.push_back(services_.FileProblem);
  for (const IgnoredSetting& ignored : services_.Ignored) {
    problems.push_back(std::string(kServiceSettingsFileName) + ": ignored " + ignored.Key + ", since " + ignored.Reason +
                       "; the default is used");
  }
  std::string text;
  try {
    text = ReadTextFile(file).value_or(std::string());
  } catch (const FileTooLarge& too_large) {
    problems.push_back(too_large.what());
  }
  const InitSettings settings = ReadInitSettings(text);
  // Before the window's frame is first fitted, which happens once it is on screen.
  if (const std::optional<ScreenRect> kept = ReadWindowPlace(text)) OpenAt(*kept, ReadWindowMaximized(text));
  query_bar_->SetStations(QtText(settings.Start), QtText(settings.Arrive));
  Panel1->ExpandSwitch()->setChecked(settings.Expand == "1");
  // Once the window is on screen, so that the boxes stand over it.
  for (const std::string& problem : problems) {
    QTimer::singleShot(0, this, [this, problem] { ShowErrorReport(seams_.dialogs, QtText(problem)); });
  }
  if (first_run) QTimer::singleShot(0, this, [this] { Run([this] { N33Click(); }); });
  // The stored watches go on; without any, the watch list (and its session bus) waits for a use.
  if (const StoredWatches stored = ReadStoredWatches(text); !stored.Watches.empty() || !stored.Dropped.empty()) {
    QTimer::singleShot(0, this, [this] { Run([this] { Watches(); }); });
  }
}

void TForm1::FormCloseQuery() {
  const std::filesystem::path file = seams_.current_directory.Path() / kSettingsFileName;
  std::error_code error;
  std::optional<std::string> before;
  try {
    before = ReadTextFile(file);
  } catch (const FileTooLarge&) {
    throw std::runtime_error(UnableToWriteMessage(file));  // never written over: it was not read
  }
  if (!before && std::filesystem::exists(file, error)) {
    // Writing over a file that cannot be read would lose what else it holds.
    throw std::runtime_error(UnableToWriteMessage(file));
  }
  const InitSettings settings{TrimBlanks(WorkTextOf(query_bar_->FromStation())),
                              TrimBlanks(WorkTextOf(query_bar_->ToStation())), Panel1->ExpandSwitch()->isChecked() ? "1" : "0"};
  const std::string with_init = WithInitSettings(before.value_or(std::string()), settings);
  WriteTextFileInPlace(file, WithWindowPlace(with_init, WindowPlace(), isMaximized()));
}

}  // namespace morvane
