#pragma once

// The longer stretches found for a sold-out train: a small window over the main one with a list
// (stretch, where to board and leave, day, departure, arrival, seats) and a command that queries
// the chosen stretch in the main window's list.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "queries/longer_stretch.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace morvane {

class LongerStretchWindow final : public QDialog {
  Q_OBJECT

 public:
  // query_chosen: the stretch (stations and day) and the train, for the main window's list.
  LongerStretchWindow(QWidget* main_window,
                      std::function<void(const RouteAndDay& stretch, const std::string& train_code)> query_chosen);

  // Fills the list with what found holds for the train (working text) and the classes asked.
  void ShowStretches(const LongerStretches& found, const std::string& train_code,
                     const std::vector<std::size_t>& classes);

  void Button1Click();  // queries the chosen stretch
  QTreeWidget* List() const { return ListView1; }

 private:
  std::function<void(const RouteAndDay&, const std::string&)> query_chosen_;
  std::vector<TriedStretch> shown_;  // by row
  std::string train_code_;
  QLabel* Label1 = nullptr;
  QTreeWidget* ListView1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
};

}  // namespace morvane
