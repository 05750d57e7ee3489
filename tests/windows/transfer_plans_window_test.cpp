// "换乘方案": the plans with one change of the query bar's route, from the menu bar and from the
// ticket list's menu when its trains are sold out, and a click on a leg that queries it.

#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTableWidget>

#include "app/transfer_plans_window.h"
#include "demo_service/demo_service.h"
#include "main_window_fixture.h"
#include "queries/transfer_plans.h"

namespace morvane::test {
namespace {

// A user's click on a menu bar item that opens no menu.
void ClickBarItem(QMenuBar* bar, const char* name) {
  QAction* item = bar->findChild<QAction*>(QString::fromLatin1(name));
  ASSERT_NE(item, nullptr) << name;
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(item).center());
}

// A right click on the ticket list: the menu as the user gets it, closed again at once.
QMenu* OpenTicketMenu(ReportListView* list) {
  const QPoint at(20, 20);
  QContextMenuEvent context(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
  QApplication::sendEvent(list->viewport(), &context);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  return menu;
}

class TransferPlansWindowTest : public MainWindowTest {
 protected:
  void SetUp() override {
    demo_ = std::make_unique<demo::DemoService>(demo::ServiceClock(demo::MinuteOf(CivilDate{2011, 5, 5}, 8 * 60), 0));
    demo_->Start("127.0.0.1", 0);
    CreateForm(demo_->BaseUrl());
  }
  void TearDown() override {
    form_.reset();
    demo_->Stop();
  }
  QTableWidget* Plans() const { return form_->TransferPlans().List(); }
  QString PlanCell(int row, int column) const { return Plans()->item(row, column)->text(); }

  std::unique_ptr<demo::DemoService> demo_;
};

TEST_F(TransferPlansWindowTest, TheMenuBarItemQueriesTheBarsRouteAndListsPlansWhoseLegsItQueriesOnAClick) {
  Find<QComboBox>("ComboBox1")->setCurrentIndex(2);
  Find<QComboBox>("ComboBox2")->setEditText(U("北京"));
  Find<QComboBox>("ComboBox3")->setEditText(U("上海"));
  ClickBarItem(Find<QMenuBar>("MainMenu1"), "TransferPlans");

  // The route was queried first, since the list did not show it.
  EXPECT_GT(List("ListView1")->RowCount(), 0);
  TransferPlansWindow& window = form_->TransferPlans();
  ASSERT_TRUE(window.isVisible());
  EXPECT_TRUE(seams_.dialogs.boxes.empty());
  EXPECT_TRUE(window.Summary()->text().contains(U("个一次换乘方案"))) << window.Summary()->text().toStdString();
  EXPECT_FALSE(Find<QProgressBar>("RequestProgress")->isVisible());

  // The first plan: its two legs meet at the change station.
  int first = -1;
  for (int row = 0; row < Plans()->rowCount(); ++row) {
    if (PlanCell(row, 0) == U("1")) {
      first = row;
      break;
    }
  }
  ASSERT_GE(first, 0);
  const QString station = PlanCell(first, 8);
  EXPECT_EQ(PlanCell(first, 3), U("北京"));
  EXPECT_EQ(PlanCell(first, 5), station);
  EXPECT_EQ(PlanCell(first + 1, 0), U("1"));
  EXPECT_EQ(PlanCell(first + 1, 3), station);
  EXPECT_EQ(PlanCell(first + 1, 5), U("上海"));

  // A click on the second leg queries its route and day and selects its train.
  const QString caption = PlanCell(first + 1, 2);
  const QString date = PlanCell(first + 1, 1);
  const QRect cell = Plans()->visualRect(Plans()->model()->index(first + 1, 2));
  QTest::mouseClick(Plans()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  EXPECT_EQ(Find<QComboBox>("ComboBox2")->currentText(), station);
  EXPECT_EQ(Find<QComboBox>("ComboBox3")->currentText(), U("上海"));
  EXPECT_EQ(Find<QComboBox>("ComboBox1")->currentIndex(), date == U("2011-05-06") ? 2 : 3);
  const int selected = form_->QueryState().SelectedTrainIndex;
  ASSERT_GE(selected, 0);
  EXPECT_EQ(Cell("ListView1", selected, 0), caption);
  EXPECT_EQ(List("ListView1")->SelectedRows(), (std::vector<std::size_t>{static_cast<std::size_t>(selected)}));

  // From the keyboard: Enter on the first leg queries its route as a click does.
  Plans()->setCurrentCell(first, 2);
  QTest::keyClick(Plans(), Qt::Key_Return);
  EXPECT_EQ(Find<QComboBox>("ComboBox2")->currentText(), U("北京"));
  EXPECT_EQ(Find<QComboBox>("ComboBox3")->currentText(), station);
  const int chosen = form_->QueryState().SelectedTrainIndex;
  ASSERT_GE(chosen, 0);
  EXPECT_EQ(Cell("ListView1", chosen, 0), PlanCell(first, 2));
}

}  // namespace

// The list's item shows only when no train of the list has seats; against a scripted service.
TEST_F(MainWindowTest, TheTicketListOffersTransferPlansOnlyWhenItsTrainsAreSoldOut) {
  const std::string sold_out = "--,--,无,无,--,--,无,--,--";
  const auto page = [](const std::vector<std::string>& seat_rows) {
    std::string rows;
    for (const std::string& seats : seat_rows) {
      rows += "parent.mygrid.addRow(\"1,G1(北京-上海),北京,上海,08:00,12:30,4:30," + seats + "\");\n";
    }
    return "<html>" + std::string(700, ' ') +
           "<script>\nparent.document.getElementById(\"gridbox_caption\").innerHTML='北京至上海';\n" + rows +
           "</script>";
  };
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{sold_out, sold_out}, true},
      {{sold_out, "--,--,无,3,--,--,无,--,--"}, false},
      {{}, true},
  };
  for (const auto& [rows, offered] : cases) {
    QueryWithAnswer(page(rows));
    QMenu* menu = OpenTicketMenu(List("ListView1"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Action("TransferPlans1")->isVisible(), offered) << rows.size();
    menu->close();
  }
}

// The status bar's bar counts the search's requests while they go; Esc during one gives the
// search up: no window, no message, the bar gone.
TEST_F(MainWindowTest, TheSearchShowsItsProgressAndEscGivesItUp) {
  QueryWithAnswer(TicketPage("北京至上海", {{"G1(北京-上海)"}}));
  server_.Enqueue({MakeReply(TicketPage("北京至上海", {{"G1(北京-上海)"}}))});  // the direct query
  ScriptedReply held{MakeReply(TicketPage("北京至天津", {{"G1(北京-上海)"}}))};
  held.held = true;
  server_.Enqueue(held);
  auto* progress = Find<QProgressBar>("RequestProgress");
  bool shown_while_waiting = false;
  int done_while_waiting = -1;
  QTimer press;
  QObject::connect(&press, &QTimer::timeout, [&] {
    if (server_.Waiting() != 1 || !progress->isVisible()) return;
    press.stop();
    shown_while_waiting = true;
    done_while_waiting = progress->value();
    QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : form_.get(), Qt::Key_Escape);
  });
  press.start(5);
  QTest::mouseClick(Find<QMenuBar>("MainMenu1"), Qt::LeftButton, Qt::NoModifier,
                    Find<QMenuBar>("MainMenu1")->actionGeometry(Action("TransferPlans")).center());
  press.stop();
  EXPECT_TRUE(shown_while_waiting);
  EXPECT_EQ(done_while_waiting, 1);
  EXPECT_EQ(progress->maximum(), static_cast<int>(kTransferRequestBudget));
  EXPECT_TRUE(form_->findChild<TransferPlansWindow*>() == nullptr || !form_->TransferPlans().isVisible());
  EXPECT_TRUE(seams_.dialogs.boxes.empty());
  EXPECT_FALSE(progress->isVisible());
  EXPECT_EQ(server_.Requests().size(), 3u);
  server_.Release();
}

}  // namespace morvane::test
