#pragma once

// Completion of a station box from the station list, by name, full pinyin ("beijing", "bei jing")
// or initials ("bj"): the stations found drop down under the box as the user types, and only a
// choice (Enter on one, or a click) puts one into the box.

#include <QCompleter>
#include <QStringList>

class QComboBox;
class QStringListModel;

namespace morvane {

class StationCompletion final : public QCompleter {
  Q_OBJECT

 public:
  // Takes the place of the box's own completion, which would fill in a name on its own.
  explicit StationCompletion(QComboBox* box);

  // The stations the drop-down offers for the text last typed.
  QStringList Offered() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Typed(const QString& text);

  QComboBox* box_;
  QStringListModel* offered_;
};

}  // namespace morvane
