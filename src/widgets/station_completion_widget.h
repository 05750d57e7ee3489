#pragma once

// Completion of a station box from the station list, by name, full pinyin ("beijing", "bei jing")
// or initials ("bj"): the stations found drop down under the box as the user types, best match
// first. A choice (Enter on one, or a click) puts one into the box; so do Tab and Enter when the
// text names one station alone (the only one found, or one by its whole pinyin or initials).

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
  // Puts the station the typed text names alone into the box; false when there is none.
  bool TakeTypedStation();

  QComboBox* box_;
  QStringListModel* offered_;
};

}  // namespace morvane
