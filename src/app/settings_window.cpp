// The main window's settings: read when it is first shown, written at every close.

#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "app/main_window.h"
#include "app/settings_file.h"
#include "platform/qt_text.h"

namespace morvane {

void TForm1::FormShow() {
  // The current directory is taken anew, not the program's own.
  const std::filesystem::path file = seams_.current_directory.Path() / kSettingsFileName;
  std::error_code error;
  const bool first_run = !std::filesystem::exists(file, error);
  const InitSettings settings = ReadInitSettings(ReadTextFile(file).value_or(std::string()));
  ComboBox2->setEditText(QtText(settings.Start));
  ComboBox3->setEditText(QtText(settings.Arrive));
  CheckBox1->setChecked(settings.Expand == "1");
  // After the fields are filled, and once the window is on screen, so the note stands over it.
  if (first_run) QTimer::singleShot(0, this, [this] { Run([this] { N33Click(); }); });
}

void TForm1::FormCloseQuery() {
  const std::filesystem::path file = seams_.current_directory.Path() / kSettingsFileName;
  std::error_code error;
  const std::optional<std::string> before = ReadTextFile(file);
  if (!before && std::filesystem::exists(file, error)) {
    // Writing over a file that cannot be read would lose what else it holds.
    throw std::runtime_error(UnableToWriteMessage(file));
  }
  const InitSettings settings{TrimBlanks(WorkTextOf(ComboBox2->currentText())),
                              TrimBlanks(WorkTextOf(ComboBox3->currentText())), CheckBox1->isChecked() ? "1" : "0"};
  WriteTextFileInPlace(file, WithInitSettings(before.value_or(std::string()), settings));
}

}  // namespace morvane
