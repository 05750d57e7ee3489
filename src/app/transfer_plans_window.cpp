/*
 * Presents the outcome of a search for journeys with one change as a table with one train to a
 * row, and a text above it that sums the search up. ShowSearch rebuilds both from the search
 * result and has AddLeg write each row. AddLeg extends the table and legs_ together, so a row
 * number is also an index into legs_, and whatever changes one must change the other. A click or
 * Enter leads to ChooseLeg, which looks the row up in legs_ and passes its route and train code to
 * the LegChosen callback.
 */
#include "app/transfer_plans_window.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/qt_text.h"
#include "queries/ticket_facts.h"
#include "web/text_primitives.h"

namespace morvane {

namespace {

// The order is that of the cells AddLeg writes: eight for the train, then three for the plan. A
// column added among the first eight also moves kPlanCellsColumn.
const char* const kColumns[] = {"方案", "日期", "车次", "发站", "发时", "到站", "到时", "余票", "换乘站", "等候", "全程"};
constexpr int kPlanCellsColumn = 8;  // the change station, the wait and the total

QString StationsText(const std::vector<std::string>& stations) {
  QString text;
  for (const std::string& station : stations) text += (text.isEmpty() ? QString() : Text("、")) + QtText(station);
  return text;
}

}  // namespace

TransferPlansWindow::TransferPlansWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      summary_(Named(new QLabel(this), "TransferSummary")),
      list_(Named(new QTableWidget(0, static_cast<int>(std::size(kColumns)), this), "TransferPlanList")),
      close_(Named(new QPushButton(Text("关闭"), this), "TransferClose")) {
  setObjectName(QString::fromLatin1("TransferPlansWindow"));
  setWindowTitle(Text("换乘方案"));
  resize(900, 440);
  summary_->setWordWrap(true);
  summary_->setTextFormat(Qt::PlainText);  // station names as typed are text, never markup
  QStringList captions;
  for (const char* caption : kColumns) captions << Text(caption);
  list_->setHorizontalHeaderLabels(captions);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->verticalHeader()->hide();
  // Row height follows the font: text 17 pixels high gives rows of 23.
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
  list_->horizontalHeader()->setStretchLastSection(true);
  list_->setAccessibleName(Text("换乘方案"));
  list_->setAccessibleDescription(Text("直达列车在前，然后每个方案的两程；单击一趟列车，在主窗口查询它"));
  close_->setAccessibleName(Text("关闭"));
  close_->setAccessibleDescription(Text("关闭换乘方案"));
  summary_->setBuddy(list_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary_);
  layout->addWidget(list_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(close_);
  layout->addLayout(buttons);

  connect(close_, &QPushButton::clicked, this, &QWidget::close);
  connect(list_, &QTableWidget::cellClicked, this, [this](int row, int) { ChooseLeg(row); });
  list_->installEventFilter(this);
}

void TransferPlansWindow::ChooseLeg(int row) {
  // The table's current row is -1 when there is none, and calling an empty std::function would
  // throw; both cases end here without effect.
  if (row < 0 || static_cast<std::size_t>(row) >= legs_.size() || !LegChosen) return;
  const Leg leg = legs_[static_cast<std::size_t>(row)];  // the handler may fill the list anew
  LegChosen(leg.Route, leg.TrainCode);
}

// Enter on the list chooses its current train as a click does (the list's own activation would
// come a second time after a double click's first click).
bool TransferPlansWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ChooseLeg(list_->currentRow());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TransferPlansWindow::keyPressEvent(QKeyEvent* event) {
  // A plain QWidget, unlike a QDialog, does not close on Esc by itself.
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Appends one train. plan_cells holds either the three values of the last columns or nothing, in
// which case those columns get no item and stay blank.
void TransferPlansWindow::AddLeg(const QString& plan, const TransferLeg& leg, const std::vector<QString>& plan_cells) {
  const TicketRow row = leg.Train.Row();
  QString arrive = QtText(row.Arrive);
  // An arrival one day after departure reads "06:10 +1"; a zero or unknown offset leaves the bare
  // time.
  if (const auto offset = row.ArrivalDayOffset(); offset && *offset > 0) arrive += Text(" +%1").arg(*offset);
  const QString cells[] = {plan,
                           QString::fromStdString(IsoDate(leg.Date)),
                           QtText(row.Caption),
                           QtText(row.FromStation),
                           QtText(row.Depart),
                           QtText(row.ToStation),
                           arrive,
                           QtTextFromUtf8(SeatsLeftText(row))};
  // The row count before the insertion is the new row's index, and equals the size of legs_ before
  // the push_back below.
  const int at = list_->rowCount();
  list_->insertRow(at);
  for (int column = 0; column < static_cast<int>(std::size(cells)); ++column) {
    list_->setItem(at, column, new QTableWidgetItem(cells[column]));
  }
  for (std::size_t i = 0; i < plan_cells.size(); ++i) {
    list_->setItem(at, kPlanCellsColumn + static_cast<int>(i), new QTableWidgetItem(plan_cells[i]));
  }
  // The route stored is the train's own pair of stations and its leg's date, not the route
  // searched for. The strings are copies, so the entry does not depend on the local row.
  legs_.push_back({{leg.Date, std::string(row.FromStation), std::string(row.ToStation)}, std::string(row.TrainCode)});
}

void TransferPlansWindow::ShowSearch(const TransferSearchRequest& request, const TransferSearch& search) {
  const RouteAndDay& route = request.Route;
  // Both are emptied together, or old entries of legs_ would answer for new rows.
  list_->setRowCount(0);
  legs_.clear();
  for (const TransferLeg& train : search.Direct) {
    // A direct train has no change station and no wait; its own duration fills the total column.
    AddLeg(Text("直达"), train, {QString(), QString(), QtText(train.Train.Row().Duration)});
  }
  int number = 0;
  for (const TransferPlan& plan : search.Plans) {
    // Both legs carry their plan's number, so two plans give rows 1, 1, 2, 2.
    const QString name = QString::number(++number);
    AddLeg(name, plan.First,
           {QtText(plan.ChangeStation), QtTextFromUtf8(HoursAndMinutes(plan.WaitMinutes)),
            QtTextFromUtf8(HoursAndMinutes(plan.TotalMinutes))});
    // The second leg leaves the plan's columns blank, so that change station, wait and total stand
    // once a plan.
    AddLeg(name, plan.Second, {});
  }
  list_->resizeColumnsToContents();

  // One arg call with all three texts replaces them in a single pass, so a "%1" inside a typed
  // station name is not filled in again.
  QString text = Text("%1 → %2  %3：").arg(QtText(route.From), QtText(route.To), QString::fromStdString(IsoDate(route.Date)));
  // Tested before the plans: without a station the next sentence would have none to name.
  if (search.Stations.empty()) {
    text += Text("车站表中没有位于两站之间的车站，无法换乘。");
  } else if (search.Plans.empty()) {
    text += Text("经 %1 没有两程都有票的一次换乘方案。").arg(StationsText(search.Stations));
  } else {
    text += Text("%1 个一次换乘方案（经 %2 换乘，等候 %3 分钟至 6 小时），按到达时间排列。")
                .arg(search.Plans.size())
                .arg(StationsText(search.Stations))
                .arg(request.MinimumChange);
  }
  if (!search.Direct.empty()) text += Text("另有 %1 趟直达列车有票，列在前面。").arg(search.Direct.size());
  text += Text("\n查询 %1 次（最多 %2 次）").arg(search.Requests).arg(kTransferRequestBudget);
  if (search.BudgetSpent) text += Text("，已用完，其余查询未进行");
  text += Text("。单击一趟列车，在主窗口查询它。");
  summary_->setText(text);
}

}  // namespace morvane
