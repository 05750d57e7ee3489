/*
 * Lists the longer stretches tried for a train and hands the chosen one back through a callback.
 * ShowStretches replaces the previous results and adds one row per entry of shown_, in the same
 * order, so a row number is also an index into shown_ and the list must stay unsorted. Only a row
 * whose outcome is kSeats can be queried; the button's state and Button1Click both depend on that.
 */
#include "app/longer_stretch_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/qt_text.h"
#include "queries/route_and_day.h"

namespace morvane {

namespace {

// Follows the order of the header labels. kSeats must stay last, since the resizing loop in
// ShowStretches stops before it.
enum Column { kStretch, kWhere, kDay, kDepart, kArrive, kSeats };

}  // namespace

LongerStretchWindow::LongerStretchWindow(
    QWidget* main_window, std::function<void(const RouteAndDay& stretch, const std::string& train_code)> query_chosen)
    : QDialog(main_window), query_chosen_(std::move(query_chosen)) {
  setObjectName(QStringLiteral("LongerStretchWindow"));
  setWindowTitle(Text("更长区间"));
  Label1 = Named(new QLabel(this), "Label1");
  Label1->setWordWrap(true);
  ListView1 = Named(new QTreeWidget(this), "ListView1");
  ListView1->setRootIsDecorated(false);
  ListView1->setAllColumnsShowFocus(true);
  ListView1->setHeaderLabels({Text("区间"), Text("上下车"), Text("日期"), Text("发时"), Text("到时"), Text("余票")});
  ListView1->setAccessibleName(Text("更长区间"));
  ListView1->setAccessibleDescription(Text("包含所需区间的更长区间，近的在前；选中有票的区间后按“查询该区间”"));
  Label1->setBuddy(ListView1);
  Button1 = Named(new QPushButton(Text("查询该区间(&Q)"), this), "Button1");
  Button1->setAccessibleDescription(Text("在主窗口的余票列表中查询所选区间，并选中该车次"));
  Button2 = Named(new QPushButton(Text("关闭"), this), "Button2");
  Button2->setAccessibleDescription(Text("关闭更长区间窗口"));
  Button1->setDefault(true);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(ListView1);
  layout->addLayout(buttons);
  resize(760, 240);

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, &QDialog::close);
  connect(ListView1, &QTreeWidget::itemActivated, this, [this] { Button1Click(); });
  connect(ListView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    const int row = item == nullptr ? -1 : ListView1->indexOfTopLevelItem(item);
    // With no current item the row is -1, which disables the button without reading shown_.
    Button1->setEnabled(row >= 0 && shown_[static_cast<std::size_t>(row)].Outcome == StretchOutcome::kSeats);
  });
}

void LongerStretchWindow::ShowStretches(const LongerStretches& found, const std::string& train_code,
                                        const std::vector<std::size_t>& classes) {
  shown_ = found.Tried;
  train_code_ = train_code;
  ListView1->clear();
  QTreeWidgetItem* first_with_seats = nullptr;
  for (const TriedStretch& stretch : shown_) {
    auto* item = new QTreeWidgetItem(ListView1);
    item->setText(kStretch, QtText(stretch.Route.From) + Text("—") + QtText(stretch.Route.To));
    item->setText(kWhere, QtTextFromUtf8(StretchLineChinese(found, stretch)));
    item->setText(kDay, QtTextFromUtf8(IsoDate(stretch.Route.Date)));
    stretch.WithRow([&](const TicketRow& row) {
      // Without cells the departure and arrival columns stay blank.
      if (stretch.Cells.empty()) return;
      item->setText(kDepart, QtText(row.Depart));
      item->setText(kArrive, QtText(row.Arrive));
    });
    item->setText(kSeats, QtTextFromUtf8(StretchSeatsChinese(stretch, classes)));
    if (stretch.Outcome == StretchOutcome::kSeats && first_with_seats == nullptr) first_with_seats = item;
  }
  const QString train = QtText(train_code);
  // Both positions index Stops unchecked, so they must be valid even when nothing was found.
  const QString wanted = QtText(found.Stops[found.WantedBoard]) + Text("—") + QtText(found.Stops[found.WantedLeave]);
  QString heading = found.Found > 0
                        ? Text("%1 次 %2 的更长区间（买长乘短）：").arg(train, wanted)
                        : Text("%1 次 %2 的更长区间都没有余票。").arg(train, wanted);
  // Must follow the choice above: with Found and Stretches both 0, that choice reports no seats
  // left, although there was nothing longer to try.
  if (found.Stretches == 0) heading = Text("%1 次 %2 已是全程，没有更长的区间。").arg(train, wanted);
  heading += Text("已查询 %1 次（最多 %2 次）。").arg(found.Requests).arg(kLongerStretchBudget);
  Label1->setText(heading);
  for (int column = kStretch; column < kSeats; ++column) ListView1->resizeColumnToContents(column);
  // Setting the current item below raises currentItemChanged, which enables the button again. If
  // no stretch has seats, no row is chosen here.
  Button1->setEnabled(false);
  if (first_with_seats != nullptr) ListView1->setCurrentItem(first_with_seats);
  ListView1->setFocus();
}

void LongerStretchWindow::Button1Click() {
  QTreeWidgetItem* item = ListView1->currentItem();
  if (item == nullptr) return;
  const auto row = static_cast<std::size_t>(ListView1->indexOfTopLevelItem(item));
  // Activating a row gets here even while the button is disabled, so the outcome is tested again.
  // A position of -1 becomes the largest size_t and fails the size test.
  if (row >= shown_.size() || shown_[row].Outcome != StretchOutcome::kSeats) return;
  // Copied because the callback takes references: if it refilled this window, shown_ and
  // train_code_ would change under them.
  const RouteAndDay stretch = shown_[row].Route;
  const std::string code = train_code_;
  close();
  query_chosen_(stretch, code);
}

}  // namespace morvane
