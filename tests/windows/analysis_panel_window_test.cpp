// The ticket list's selection handler and the analysis panel, driven with the mouse.

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QToolTip>

#include "main_window_fixture.h"
#include "watch/ticket_watch.h"
#include "widgets/analysis_panel_widget.h"

namespace morvane::test {
namespace {

// Drives the ticket list, the analysis tree and the floating panel around it with simulated input,
// and checks what the window shows afterwards. A canned answer fills the list and the tree
// together. From then on the two follow one shared state, the selected train index: a click on a
// row updates that index, the status bar and the timetable command, while choosing a train in the
// tree selects its rows in the list, which sets the same index. The derived fixtures run their
// query in SetUp, so request counts in their tests already include that one.
class TicketListTest : public MainWindowTest {
 protected:
  // Scrolls first because the click needs a point inside the viewport; the rectangle of a row out
  // of sight lies outside it. Passing Qt::ControlModifier toggles the row and leaves the rest of
  // the selection alone.
  void ClickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    ReportListView* list = List("ListView1");
    list->ScrollToRow(row);
    const QRect cell = list->visualRect(list->model()->index(row, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, cell.center());
  }

  // Takes the rectangle after scrolling, since scrolling moves it. This goes through the mouse
  // path, unlike tests that call setCurrentIndex directly.
  void ClickNode(const QModelIndex& node) {
    Tree()->scrollTo(node);
    QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, Tree()->visualRect(node).center());
  }

  // Collected from top to bottom, so the result is in ascending order and can be compared with a
  // literal list whatever the order of selection was.
  std::vector<int> SelectedRows() const {
    std::vector<int> rows;
    for (int row = 0; row < List("ListView1")->RowCount(); ++row) {
      if (List("ListView1")->IsRowSelected(row)) rows.push_back(row);
    }
    return rows;
  }

  // The train the window's commands act on, or -1 when there is none. It is not the same as the
  // selected rows: a row that was just deselected can still be this train.
  int Selected() const { return form_->QueryState().SelectedTrainIndex; }
  QString Status() const { return Find<QLabel>("StatusPanel0")->text(); }
};

TEST_F(TicketListTest, ClickingARowNamesItInTheStatusBarAndTheTimetableItem) {
  QueryWithAnswer(TicketPage("c", ThreeTrains()));
  ClickRow(0);
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(Status(), U("K101(北京-上海)"));
  EXPECT_EQ(Action("N30")->text(), U("K101 列车时刻查询"));

  // The third caption is plain "1461" with no bracketed route behind it. The code in the menu text
  // is then empty, which leaves the leading blank in the expected caption.
  ClickRow(2);
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(Action("N30")->text(), U(" 列车时刻查询"));
}

// A "&" from the service shows as it stands in the captions built from it, not as a keyboard
// mnemonic that swallows it (iconText is the caption as a menu shows it).
TEST_F(TicketListTest, AmpersandsShowInTheCaptionsAsTheyStand) {
  // The train code is what stands before the bracket, so the whole of "K1&trainCode=EVIL" has to
  // reach the menu captions.
  QueryWithAnswer(TicketPage("a&b", {{"K1&trainCode=EVIL(甲-乙)"}}));
  ClickRow(0);
  EXPECT_EQ(Action("N30")->iconText(), U("K1&trainCode=EVIL 列车时刻查询"));
  Tree()->setCurrentIndex(Node(0, 4, 0));
  EXPECT_EQ(Action("N32")->iconText(), U("K1&trainCode=EVIL 列车时刻查询"));
  // A group box title also reads "&" as a mnemonic mark, so the stored title must hold it doubled
  // to show "a&b".
  EXPECT_EQ(Find<QGroupBox>("GroupBox2")->title(), U("a&&b"));  // the group box's literal "&"

  server_.Enqueue({MakeReply(TicketPage("c", {{"K1(甲-乙)"}}))});
  // The departure station chosen by the user takes the same way into captions as text from the
  // service, so it needs the same treatment.
  Query(1, U("A&B"), U("上海"));
  EXPECT_EQ(Action("N6")->iconText(), U("A&B 代售点"));
  EXPECT_EQ(Action("N26")->iconText(), U("A&B 代售点"));
}

// The handler follows the row whose state changed last, whether it became selected or not. Here
// row 0 is toggled off while row 2 stays selected, and the index still goes to 0.
TEST_F(TicketListTest, DeselectingARowAlsoMakesItTheSelectedTrain) {
  QueryWithAnswer(TicketPage("c", ThreeTrains()));
  ClickRow(0);
  ClickRow(2, Qt::ControlModifier);
  EXPECT_EQ(Selected(), 2);
  ClickRow(0, Qt::ControlModifier);
  EXPECT_EQ(SelectedRows(), std::vector<int>{2});
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(Status(), U("K101(北京-上海)"));
}

// Row 3 is selected beforehand, so selecting all changes rows 0, 1 and 2, and the last change
// decides: the index ends at 2 rather than 3. Row 2 is "1461", hence the caption without a code.
TEST_F(TicketListTest, SelectAllEndsOnTheLastRowThatWasNotSelected) {
  std::vector<TrainLine> trains = ThreeTrains();
  trains.push_back({"D301(甲-乙)"});
  QueryWithAnswer(TicketPage("c", trains));
  ClickRow(3);
  List("ListView1")->selectAll();
  EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(Action("N30")->text(), U(" 列车时刻查询"));
}

// The second answer holds the same trains, so an index left over from before would still look
// valid. The test therefore expects -1, an empty status and no selected rows, not merely a
// different row.
TEST_F(TicketListTest, ANewQueryForgetsTheSelection) {
  QueryWithAnswer(TicketPage("c", ThreeTrains()));
  ClickRow(1);
  QueryWithAnswer(TicketPage("c", ThreeTrains()));
  EXPECT_EQ(Selected(), -1);
  EXPECT_EQ(Status(), QString());
  EXPECT_TRUE(SelectedRows().empty());
  EXPECT_EQ(Action("N30")->text(), U("G7 列车时刻查询"));  // the timetable item keeps its caption
}

// Group, category, then the train captions under it.
using ExpectedTree = std::vector<std::pair<const char*, std::vector<std::pair<const char*, QStringList>>>>;

TEST_F(TicketListTest, TreeGroupsEveryTrainThreeWays) {
  QueryWithAnswer(TicketPage("c", ThreeTrains()));
  const QString k101 = U("K101(北京-上海)");
  const QString g7 = U("G7(北京南-上海虹桥)");
  const QString local = U("1461");
  // Categories without trains are listed too, because the tree keeps them as empty nodes and their
  // positions are fixed: 快速 is index 4 of the first group whatever the answer holds. The other
  // tests address nodes by these positions.
  const ExpectedTree expected = {
      {"按等级分类",
       {{"高铁", {g7}}, {"动车", {}}, {"直特", {}}, {"特快", {}}, {"快速", {k101}}, {"普快", {local}}}},
      {"按发车时间分类", {{"上午发车", {g7}}, {"下午发车", {local}}, {"晚上发车", {k101}}}},
      {"按到站时间分类", {{"上午到站", {k101}}, {"下午到站", {g7, local}}, {"晚上到站", {}}}},
  };
  const QAbstractItemModel* tree = Tree()->model();
  ASSERT_EQ(tree->rowCount(), 3);
  int train_nodes = 0;
  for (int g = 0; g < 3; ++g) {
    const QModelIndex group = tree->index(g, 0);
    EXPECT_EQ(group.data().toString(), U(expected[g].first));
    // Stops the test on a mismatch, since the loop below uses the tree's row count to index the
    // expected categories.
    ASSERT_EQ(tree->rowCount(group), static_cast<int>(expected[g].second.size()));
    for (int c = 0; c < tree->rowCount(group); ++c) {
      const QModelIndex category = tree->index(c, 0, group);
      EXPECT_EQ(category.data().toString(), U(expected[g].second[c].first));
      QStringList trains;
      for (int t = 0; t < tree->rowCount(category); ++t) {
        const QModelIndex train = tree->index(t, 0, category);
        trains << train.data().toString();
        // Trains are leaves, and the parent check below makes sure the model's index and parent
        // functions agree with each other.
        EXPECT_EQ(tree->rowCount(train), 0);
        EXPECT_EQ(train.parent(), category);
      }
      EXPECT_EQ(trains, expected[g].second[c].second) << category.data().toString().toStdString();
      EXPECT_EQ(category.parent(), group);
      train_nodes += tree->rowCount(category);
    }
  }
  // Three trains appear once in each of the three groups, which makes nine.
  EXPECT_EQ(train_nodes, 9);
}

// Walks the subtree below the node. A node without children counts as expanded, because a category
// such as 动车 may be empty and has nothing to open.
bool AllExpanded(const QTreeView& view, const QModelIndex& node) {
  const QAbstractItemModel* model = view.model();
  if (model->rowCount(node) > 0 && !view.isExpanded(node)) return false;
  for (int i = 0; i < model->rowCount(node); ++i) {
    if (!AllExpanded(view, model->index(i, 0, node))) return false;
  }
  return true;
}

TEST_F(TicketListTest, ExpandSwitchOpensAndClosesEveryNode) {
  QueryWithAnswer(TicketPage("c", ThreeTrains()));
  const QTreeView& tree = *Tree();
  auto* expand = Find<QCheckBox>("CheckBox1");
  ASSERT_FALSE(expand->isChecked());
  for (int g = 0; g < 3; ++g) EXPECT_FALSE(tree.isExpanded(Node(g)));

  QTest::mouseClick(expand, Qt::LeftButton);
  // Opening must reach the categories as well, so the whole subtree is checked. For closing,
  // further down, the groups alone are enough, since a closed group hides all below it.
  for (int g = 0; g < 3; ++g) EXPECT_TRUE(AllExpanded(tree, Node(g)));

  QueryWithAnswer(TicketPage("c", ThreeTrains()));  // a rebuilt tree follows the switch
  for (int g = 0; g < 3; ++g) EXPECT_TRUE(AllExpanded(tree, Node(g)));

  QTest::mouseClick(expand, Qt::LeftButton);
  for (int g = 0; g < 3; ++g) EXPECT_FALSE(tree.isExpanded(Node(g)));
}

class TreeChoiceTest : public TicketListTest {
 protected:
  // Leaves the list on T109 (row 1) with the expand switch on. Choosing K1 in the tree must
  // therefore drop row 1 and select rows 0 and 2. The collapse tests rely on the switch being on,
  // because they clear it with one more click.
  void SetUp() override {
    TicketListTest::SetUp();
    // K1 twice, around another train.
    QueryWithAnswer(TicketPage("c", {{"K1(甲-乙)", "07:00"}, {"T109(丙-丁)", "08:00"}, {"K1(甲-乙)", "09:00"}}));
    QTest::mouseClick(Find<QCheckBox>("CheckBox1"), Qt::LeftButton);
    ClickRow(1);
  }

};

// The second K1 node is clicked, yet the index must be 0 and not 2: a node stands for the train's
// caption, not for one row. As the row selected last sets the index, the topmost row has to come
// last.
TEST_F(TreeChoiceTest, ChoosingATrainSelectsEveryRowOfItAndTheTopmostLast) {
  ClickNode(Node(0, 4, 1));  // 快速, the second K1 node
  EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 2}));
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(Status(), U("K1(甲-乙)"));
  EXPECT_EQ(Action("N32")->text(), U("K1 列车时刻查询"));
  EXPECT_EQ(Action("N30")->text(), U("K1 列车时刻查询"));
  EXPECT_EQ(QApplication::focusWidget(), List("ListView1"));
}

// A category has no train code, so the tree's timetable item falls back to its plain caption. The
// list keeps K1's rows, as the user may only be browsing the tree.
TEST_F(TreeChoiceTest, ChoosingACategoryOnlyResetsTheTimetableItem) {
  ClickNode(Node(0, 4, 0));
  ClickNode(Node(1, 0));  // 上午发车
  EXPECT_EQ(Action("N32")->text(), U("列车时刻查询"));
  EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 2}));
  EXPECT_EQ(Selected(), 0);
}

// A right click as the window system delivers it: the press, the release, then the menu request.
void RightClick(QTreeView* tree, const QPoint& at) {
  QTest::mouseClick(tree->viewport(), Qt::RightButton, Qt::NoModifier, at);
  // QTest delivers just the mouse events to the widget, so the menu request is sent by hand. It
  // carries both the local and the global position, and sendEvent returns after it was handled, so
  // callers can check the menu at once.
  QContextMenuEvent context(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
  QApplication::sendEvent(tree->viewport(), &context);
}

// One right click after K1 was chosen in the tree; the last three fields are the state expected
// once the menu is open.
struct RightClickCase {
  // Becomes the suffix of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  bool list_moved_on;  // a row of the list clicked after the tree's node was chosen
  bool on_other_node;  // the right click on T109 rather than on the chosen K1
  std::vector<int> rows;
  int selected;
  const char* timetable_item;
};

class RightClickTest : public TreeChoiceTest, public ::testing::WithParamInterface<RightClickCase> {};

// The node under the mouse is chosen before the menu opens, so its commands act on its train,
// also where the list had moved to another train since the node was chosen.
TEST_P(RightClickTest, ChoosesTheNodeUnderTheMouseBeforeTheMenu) {
  const RightClickCase& c = GetParam();
  ClickNode(Node(0, 4, 0));  // K1: rows 0 and 2
  // Moves the list to T109 while the tree's current node stays K1. A right click on K1 then
  // changes no current index in the tree, so the choice has to be applied again without such a
  // change; otherwise the commands would act on T109.
  if (c.list_moved_on) ClickRow(1);
  // T109 falls under 特快 (category 3) and K1 under 快速 (category 4).
  const QModelIndex clicked = c.on_other_node ? Node(0, 3, 0) : Node(0, 4, 0);  // T109 or K1
  Tree()->scrollTo(clicked);
  RightClick(Tree(), Tree()->visualRect(clicked).center());

  auto* menu = Find<QMenu>("PopupMenu4");
  EXPECT_TRUE(menu->isVisible());
  // Hidden before the remaining checks, so that the open popup does not hold on to the input.
  menu->hide();
  EXPECT_EQ(Tree()->currentIndex(), clicked);
  EXPECT_EQ(SelectedRows(), c.rows);
  EXPECT_EQ(Selected(), c.selected);
  EXPECT_EQ(Action("N32")->text(), U(c.timetable_item));
  EXPECT_EQ(Action("N30")->text(), U(c.timetable_item));

  // The fare command asks for the chosen train: the node is a train node now.
  server_.Enqueue({MakeReply("<html>no fares</html>")});
  Action("N25")->trigger();
  // One request is the ticket query from SetUp, the other the fare query. A node that is no train
  // would leave the count at one.
  EXPECT_EQ(server_.Requests().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Tree, RightClickTest,
    ::testing::Values(RightClickCase{"AnotherTrain", false, true, {1}, 1, "T109 列车时刻查询"},
                      RightClickCase{"AnotherTrainAfterTheListMovedOn", true, true, {1}, 1, "T109 列车时刻查询"},
                      RightClickCase{"TheChosenTrainAfterTheListMovedOn", true, false, {0, 2}, 0, "K1 列车时刻查询"}),
    [](const auto& info) { return std::string(info.param.name); });

// A right click beside the nodes chooses none: the menu is for the node chosen before.
TEST_F(TreeChoiceTest, RightClickBesideTheNodesKeepsTheChoice) {
  ClickNode(Node(0, 4, 0));
  // Closing the other two groups makes room below the last node without hiding K1, which stands in
  // the first group.
  Tree()->collapse(Node(1));
  Tree()->collapse(Node(2));
  const QPoint below(5, Tree()->viewport()->height() - 3);
  // Guards the premise: if the nodes filled the viewport down to this point, the click would
  // choose one of them.
  ASSERT_FALSE(Tree()->indexAt(below).isValid());
  RightClick(Tree(), below);
  auto* menu = Find<QMenu>("PopupMenu4");
  EXPECT_TRUE(menu->isVisible());
  menu->hide();
  EXPECT_EQ(Tree()->currentIndex(), Node(0, 4, 0));
  EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 2}));
  EXPECT_EQ(Selected(), 0);
}

// Checks the list's current row, which the selection alone does not show. Down from row 0 reaches
// row 1; had the current row stayed at 1 from the earlier click, the same key would have gone to
// row 2.
TEST_F(TreeChoiceTest, KeyboardGoesOnFromTheChosenTrain) {
  ClickNode(Node(0, 4, 0));  // K1: rows 0 and 2, after row 1 was clicked
  QTest::keyClick(List("ListView1"), Qt::Key_Down);
  EXPECT_EQ(SelectedRows(), std::vector<int>{1});
  EXPECT_EQ(Selected(), 1);
}

// The ways a chosen train can be hidden: by closing its group, by closing its category, or by
// clearing the switch that closes the whole tree.
enum class Collapse { kGroup, kCategory, kExpandSwitch };

struct HiddenChoiceCase {
  const char* name;
  Collapse collapse;
};

class HiddenChoiceTest : public TreeChoiceTest, public ::testing::WithParamInterface<HiddenChoiceCase> {};

// A chosen train hidden by a collapse no longer counts as the tree's choice: the fare command
// asks nothing and the timetable item loses the train's code; the ticket list keeps its rows.
TEST_P(HiddenChoiceTest, CollapsedTrainIsNoLongerChosen) {
  // Stays valid through the test, as collapsing changes the view and not the model.
  const QModelIndex train = Node(0, 4, 0);  // K1
  ClickNode(train);
  ASSERT_EQ(Action("N32")->text(), U("K1 列车时刻查询"));
  switch (GetParam().collapse) {
    case Collapse::kGroup:
      Tree()->collapse(Node(0));
      break;
    case Collapse::kCategory:
      Tree()->collapse(Node(0, 4));
      break;
    case Collapse::kExpandSwitch:
      QTest::mouseClick(Find<QCheckBox>("CheckBox1"), Qt::LeftButton);
      break;
  }
  // The node has to lose its selection in the tree; the checks below then show that the commands
  // follow the selection and not a remembered node.
  ASSERT_FALSE(Tree()->selectionModel()->isSelected(train));
  EXPECT_EQ(Action("N32")->text(), U("列车时刻查询"));
  Action("N25")->trigger();
  EXPECT_EQ(server_.Requests().size(), 1u);  // only the ticket query
  EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 2}));
  EXPECT_EQ(Selected(), 0);
}

INSTANTIATE_TEST_SUITE_P(Tree, HiddenChoiceTest,
                         ::testing::Values(HiddenChoiceCase{"GroupCollapsed", Collapse::kGroup},
                                           HiddenChoiceCase{"CategoryCollapsed", Collapse::kCategory},
                                           HiddenChoiceCase{"ExpandSwitchCleared", Collapse::kExpandSwitch}),
                         [](const auto& info) { return std::string(info.param.name); });

// Qt passes a tooltip event that a child does not accept on to its parent, so the panel also gets
// events from points over its controls. It must tell those from its own free area.
TEST_F(TreeChoiceTest, DragHintShowsOnlyOverThePanelsFreeArea) {
  QWidget* panel = Find<QWidget>("Panel1");
  const QPoint free_area(230, 350);
  // Fails here if a changed layout puts a control over the point, rather than later with a
  // misleading hint.
  ASSERT_EQ(panel->childAt(free_area), nullptr);
  struct Place {
    QWidget* widget;
    QPoint at;
    QString hint;
  };
  // The place that shows a hint comes last, so none is still up while the others are checked.
  const Place places[] = {
      {Tree()->viewport(), QPoint(5, 5), QString()},
      {Find<QWidget>("Button4"), QPoint(5, 5), QString()},
      {Find<QWidget>("CheckBox1"), QPoint(5, 5), QString()},
      {panel, free_area, U("按住左键可以拖动")},
  };
  for (const Place& place : places) {
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, place.at, place.widget->mapToGlobal(place.at));
    QApplication::sendEvent(place.widget, &help);
    EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), place.hint) << place.widget->objectName().toStdString();
  }
  QToolTip::hideText();
}

TEST_F(TicketListTest, RebuiltTreeOpensAtItsTop) {
  // With 80 trains in each of the three groups, the opened tree has 240 train nodes, far more than
  // the panel can show.
  std::vector<TrainLine> trains(80);
  for (std::size_t i = 0; i < trains.size(); ++i) trains[i].caption = NumberedTrain(i);
  QTest::mouseClick(Find<QCheckBox>("CheckBox1"), Qt::LeftButton);  // expanded: taller than the panel
  QueryWithAnswer(TicketPage("c", trains));
  QScrollBar* bar = Tree()->verticalScrollBar();
  // Lets the view finish its delayed layout; before that the scroll bar's range may still be the
  // old one.
  QCoreApplication::processEvents();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());

  QueryWithAnswer(TicketPage("c", trains));
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->value(), 0);
}

// The rows of the list that show whole.
bool ShowsWhole(const ReportListView& list, int row) {
  const int top = list.rowViewportPosition(row);
  return top >= 0 && top + list.rowHeight(row) <= list.viewport()->height();
}

class LongListTest : public TicketListTest {
 protected:
  void SetUp() override {
    TicketListTest::SetUp();
    std::vector<TrainLine> trains(60);
    for (std::size_t i = 0; i < trains.size(); ++i) {
      trains[i].caption = NumberedTrain(i);
      // Departure hours repeat after 24 rows, so a sort by time really moves rows: row 5 and row
      // 29 both leave at "05:00". The zero in front keeps the times in the two-digit form.
      std::string hour = std::to_string(i % 24);
      if (hour.size() < 2) hour.insert(0, 1, '0');
      trains[i].departure = hour.append(":00");
    }
    QueryWithAnswer(TicketPage("c", trains));
    ReportListView* list = List("ListView1");
    // A row cut by the list's bottom edge.
    if (list->viewport()->height() % list->rowHeight(0) == 0) {
      // If the rows fit exactly, none is cut. One more pixel a row changes that: 200 pixels hold
      // ten rows of 20, but nine of 21 with 11 pixels left for the tenth.
      list->verticalHeader()->setDefaultSectionSize(list->rowHeight(0) + 1);
    }
    QCoreApplication::processEvents();
  }
  // Holds while the list is scrolled to its top and its rows are equally high. Rounding down gives
  // the first row that does not fit: 205 / 20 is 10, and row 10 covers 200 to 220.
  int PartlyShownRow() const {
    const ReportListView* list = List("ListView1");
    return list->viewport()->height() / list->rowHeight(0);
  }
};

// A chosen train's row scrolls until all of it shows: one cut by the bottom edge, one out of sight.
TEST_F(LongListTest, ChoosingATrainShowsItsRowWhole) {
  ReportListView* list = List("ListView1");
  QTest::mouseClick(Find<QCheckBox>("CheckBox1"), Qt::LeftButton);
  const int cut = PartlyShownRow();
  // Together with the next check this proves the starting point: the row begins inside the
  // viewport but does not end there.
  ASSERT_LT(list->rowViewportPosition(cut), list->viewport()->height());
  ASSERT_FALSE(ShowsWhole(*list, cut));
  // Row 45 is then reached by scrolling down and row 2 by scrolling back up, so both directions
  // are covered.
  for (const int row : {cut, 45, 2}) {
    Tree()->setCurrentIndex(Node(0, 4, row));  // 快速: every K train in list order
    EXPECT_EQ(Selected(), row);
    EXPECT_TRUE(ShowsWhole(*list, row)) << row;
  }
}

// A sort moves the chosen row away; the list follows it.
TEST_F(LongListTest, ASortKeepsTheChosenRowInSight) {
  ReportListView* list = List("ListView1");
  const int cut = PartlyShownRow();
  list->SetRowSelected(cut, true);
  list->SetCurrentRow(cut);
  list->ScrollToRow(cut);
  // The caption is kept because the row number is what a sort changes; it identifies the same
  // train after each click.
  const QString train = Cell("ListView1", list->currentIndex().row(), 0);
  // Repeated clicks on one header sort again from the order the last click left, so the row has to
  // be followed several times and not just once.
  for (int click = 0; click < 3; ++click) {
    QHeaderView* header = list->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(3) + 5, header->height() / 2));  // 发时
    const int row = Selected();
    ASSERT_EQ(Cell("ListView1", row, 0), train) << click;
    EXPECT_TRUE(ShowsWhole(*list, row)) << click << ": row " << row;
  }
}

// "查看" of a watch's event: the query runs and the watched train's row shows whole.
TEST_F(LongListTest, AWatchedTrainShownFromItsEventShowsWhole) {
  WatchDefinition watch;
  // Assigns through the base class, so only the route and day are copied and the watch's other
  // fields keep their initial values. The route is there because SetUp has already run a query.
  static_cast<RouteAndDay&>(watch) = *form_->QueryState().Route;
  std::vector<TrainLine> trains(60);
  for (std::size_t i = 0; i < trains.size(); ++i) trains[i].caption = NumberedTrain(i, "(甲-乙)");
  ReportListView* list = List("ListView1");
  for (const int row : {PartlyShownRow(), 59, 0}) {
    // Starts each round away from both ends, so that a row cannot pass just because the list
    // happened to be there.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);  // scrolled away
    server_.Enqueue({MakeReply(TicketPage("c", trains))});
    // Runs a ticket query of its own, which is why a reply is queued in each round. The train is
    // given without the "(甲-乙)" that its caption has in the list.
    form_->ShowWatchedTrain(watch, NumberedTrain(static_cast<std::size_t>(row)));
    QCoreApplication::processEvents();  // the list's delayed layout after its new rows
    EXPECT_EQ(Selected(), row);
    EXPECT_TRUE(ShowsWhole(*list, row)) << row;
  }
}

TEST_F(TreeChoiceTest, EmptyingTheTreeWithANodeChosenDoesNotFail) {
  ClickNode(Node(0, 4, 0));
  // Takes the nodes away under a live choice; the handler is then called with an invalid index, as
  // for a tree with no current node, and must raise no message box.
  qobject_cast<AnalysisTreeModel*>(Tree()->model())->Clear();
  form_->TreeView1Change(QModelIndex());
  EXPECT_TRUE(seams_.dialogs.boxes.empty());
}

TEST_F(TicketListTest, CloseButtonHidesThePanelAndTheMenuShowsItInPlace) {
  QueryWithAnswer(TicketPage("c", ThreeTrains()));
  QWidget* panel = Find<QWidget>("Panel1");
  panel->move(40, 100);
  QTest::mouseClick(Find<QPushButton>("Button4"), Qt::LeftButton);
  EXPECT_FALSE(panel->isVisible());
  Action("N29")->trigger();
  EXPECT_TRUE(panel->isVisible());
  // Closing only hides the panel: it comes back where the user left it, with its tree still
  // filled.
  EXPECT_EQ(panel->pos(), QPoint(40, 100));
  EXPECT_EQ(Tree()->model()->rowCount(), 3);
}

TEST_F(TicketListTest, PanelIsDraggedOnItsFreeAreaWithinTheWindow) {
  QueryWithAnswer(TicketPage("c", ThreeTrains()));
  QWidget* panel = Find<QWidget>("Panel1");
  const QPoint start = panel->pos();
  const QPoint grip(230, 350);  // right of the close button
  ASSERT_EQ(panel->childAt(grip), nullptr);

  // Points are relative to the panel, which moves during the drag, so the release at the same
  // relative point lies further along on the screen. The panel must still end at one offset of
  // (-50, 20) and not two.
  QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, grip);
  QTest::mouseMove(panel, grip + QPoint(-50, 20));
  QTest::mouseRelease(panel, Qt::LeftButton, Qt::NoModifier, grip + QPoint(-50, 20));
  EXPECT_EQ(panel->pos(), start + QPoint(-50, 20));

  // The drag aims far beyond the top left corner, and the panel must stop at (0, 0), where it can
  // still be gripped.
  QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, grip);
  QTest::mouseMove(panel, grip + QPoint(-5000, -5000));
  QTest::mouseRelease(panel, Qt::LeftButton, Qt::NoModifier, grip + QPoint(-5000, -5000));
  EXPECT_EQ(panel->pos(), QPoint(0, 0));

  // A press on a child control moves nothing.
  QWidget* group = Find<QWidget>("GroupBox6");
  QTest::mousePress(group, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
  QTest::mouseMove(group, QPoint(60, 60));
  QTest::mouseRelease(group, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
  EXPECT_EQ(panel->pos(), QPoint(0, 0));

  // A new answer also puts the panel back at its starting place, undoing the user's drag.
  QueryWithAnswer(TicketPage("c", ThreeTrains()));
  EXPECT_EQ(panel->pos(), start);
}

}  // namespace
}  // namespace morvane::test
