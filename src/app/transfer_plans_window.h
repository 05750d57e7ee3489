#pragma once

// The plans with one change of a route and day ("换乘方案"): the direct trains with seats first,
// then each plan's two legs, its change station, wait and total time. A click on a train (or Enter) hands
// its route, day and code to the main window, which queries it and selects the train.

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "queries/route_and_day.h"
#include "queries/transfer_plans.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace morvane {

class TransferPlansWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit TransferPlansWindow(QWidget* parent = nullptr);

  // Fills the list with the search made for request, replacing what it showed.
  void ShowSearch(const TransferSearchRequest& request, const TransferSearch& search);

  // A train of the list was clicked: its route and day, and its code (working text).
  std::function<void(const RouteAndDay& leg, const std::string& train_code)> LegChosen;

  QTableWidget* List() const { return list_; }
  QLabel* Summary() const { return summary_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;  // Esc closes it
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Leg {
    RouteAndDay Route;
    std::string TrainCode;
  };
  void ChooseLeg(int row);
  void AddLeg(const QString& plan, const TransferLeg& leg, const std::vector<QString>& plan_cells);

  QLabel* summary_;
  QTableWidget* list_;
  QPushButton* close_;
  std::vector<Leg> legs_;  // one a row of the list
};

}  // namespace morvane
