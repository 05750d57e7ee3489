// The main window as it opens: controls, menus, tab order, lists, and its own small handlers.

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTreeView>

#include "main_window_fixture.h"

namespace morvane::test {
namespace {

// SetUp has already built and shown the form with an init.ini that counts as a previous run, and
// no query has been sent. So no train is selected (index -1), the three lists have no rows and
// Panel1 is hidden. A test of a first run would have to call CreateForm with previous_run false in
// a directory without that file.
TEST_F(MainWindowTest, OpensWithCaptionSizeAndInitialState) {
  EXPECT_EQ(form_->windowTitle(), U("Morvane(V 4.0)"));
  EXPECT_EQ(form_->frameGeometry().size(), QSize(800, 600));
  EXPECT_TRUE(form_->IsFormReady());
  EXPECT_EQ(form_->QueryState().SelectedTrainIndex, -1);
  EXPECT_FALSE(Find<QWidget>("Panel1")->isVisible());
  EXPECT_EQ(Find<QLabel>("StatusPanel0")->text(), QString());
  EXPECT_FALSE(Find<QLabel>("StatusPanel1")->text().isEmpty());
  EXPECT_EQ(Find<QLineEdit>("Edit1")->text(), U("地址中包含"));
  for (const char* list : {"ListView1", "ListView2", "ListView3"}) EXPECT_EQ(List(list)->RowCount(), 0);
}

// Under a window manager the frame is known only once the window is on screen; the outer size
// and the centring are for that frame.
TEST_F(MainWindowTest, OuterFrameHasTheDesignSizeAndIsCentredOnTheScreen) {
  // The macro evaluates its arguments again and again while it handles events, for up to 5000 ms,
  // and once more for the final comparison, so they must have no side effects.
  EXPECT_EVENTUALLY_EQ(form_->frameGeometry().size(), QSize(800, 600));
  // The available area need not start at 0,0, for instance beside a task bar, so its origin is
  // added to the offset. With 1920 pixels available from x = 0, the window is expected at (1920 -
  // 800) / 2 = 560.
  const QRect screen = form_->screen()->availableGeometry();
  EXPECT_EVENTUALLY_EQ(form_->frameGeometry().topLeft(),
               QPoint(screen.x() + (screen.width() - 800) / 2, screen.y() + (screen.height() - 600) / 2));
}

// The control's object name and its caption as UTF-8. The & of a mnemonic is part of the caption,
// because Qt's text() returns it unchanged.
struct CaptionRow {
  const char* name;
  const char* caption;
};

TEST_F(MainWindowTest, ControlsCarryTheirNamesAndCaptions) {
  const CaptionRow rows[] = {
      {"Label1", "发站(&F)"}, {"Label2", "到站(&T)"}, {"Label3", "日期(&D)"},       {"Button1", "查询"},
      {"Button2", "关闭"},     {"Button3", "查询"},     {"Button4", "关闭"},       {"GroupBox1", ""},
      {"GroupBox2", "余票信息"}, {"GroupBox3", "票价信息"}, {"GroupBox4", "代售点"},  {"GroupBox5", "代售点查询"},
      {"GroupBox6", "车次分析"}, {"CheckBox1", "全部展开"},
  };
  for (const CaptionRow& row : rows) {
    // The lookup is by QWidget, so one table can hold labels, buttons, the check box and group
    // boxes; the casts below then find the matching caption getter.
    QObject* control = Find<QWidget>(row.name);
    ASSERT_NE(control, nullptr);
    // The three classes are separate branches under QWidget, so at most one cast succeeds.
    // QAbstractButton covers both the push buttons and CheckBox1. A control of another class
    // leaves the caption empty and fails against a row that expects text.
    QString caption;
    if (auto* label = qobject_cast<QLabel*>(control)) caption = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) caption = button->text();
    if (auto* box = qobject_cast<QGroupBox*>(control)) caption = box->title();
    EXPECT_EQ(caption, U(row.caption)) << row.name;
  }
  // These controls are only checked for existence under their names, which the fixture and the
  // other tests use to look them up.
  for (const char* name : {"Panel1", "Panel2", "ListView1", "ListView2", "ListView3", "ComboBox1", "ComboBox2",
                           "ComboBox3", "ComboBox4", "ComboBox5", "Edit1", "TreeView1", "StatusBar1"}) {
    EXPECT_NE(form_->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
  }
  EXPECT_EQ(Tree()->indentation(), 19);
  EXPECT_EQ(Find<QWidget>("Panel1")->size(), QSize(265, 385));
  EXPECT_EQ(Find<QWidget>("Panel1")->toolTip(), U("按住左键可以拖动"));
}

// One expected menu entry. A separator still needs its enabled flag, since that is compared for it
// too, and a row without a key expects an action with no shortcut.
struct MenuRow {
  const char* name;
  const char* caption;  // nullptr for a separator
  bool enabled;
  const char* key = "";  // its shortcut, as Qt writes it
};

// The menu's object name and its entries from top to bottom. Separators count as entries, because
// QMenu::actions() returns them as well: N2Menu has four, with N4 as the dividing line.
struct MenuCase {
  const char* menu;
  std::vector<MenuRow> items;
};

TEST_F(MainWindowTest, MenusHoldEveryItemInOrderWithItsCaptionAndState) {
  const MenuCase menus[] = {
      {"N2Menu", {{"N3", "网络连接测试", true}, {"N33", "使用说明", true}, {"N4", nullptr, true},
                  {"N5", "关闭", true}}},
      // The sites that are gone wait for an address from services.ini.
      {"N16Menu", {{"N17", "酷讯火车票", false}, {"N18", "中国火车票网", false}, {"N19", "火车网", false},
                   {"N20", "中国铁路时刻网", false}, {"N581", "58火车票", true}, {"N21", "火车票余票查询", true},
                   {"N22", "极品时刻表", false}, {"N23", "铁路客户服务中心", true}}},
      {"PopupMenu1", {{"N1", "查询票价", true, "Ctrl+F"}, {"N6", "发站 代售点", false}, {"N7", "到站 代售点", false},
                      {"N30", "列车时刻查询", true, "Ctrl+T"}, {"WatchTrain1", "有票提醒", true, "Ctrl+R"},
                      {"LongerStretch1", "查找更长区间", true}, {"TransferPlans1", "换乘方案", true}, {"N8", nullptr, true}, {"N9", "全选", true},
                      {"N10", "复制", true}, {"N28", nullptr, true}, {"N29", "车次分析", false}}},
      {"PopupMenu2", {{"N11", "复制", true}}},
      {"PopupMenu3", {{"N12", "全选", true}, {"N13", "复制", true}, {"N14", nullptr, true},
                      {"Google1", "Google 地图搜索", true}, {"N15", "百度 地图搜索", true}}},
      {"PopupMenu4", {{"N25", "查询票价", true, "Ctrl+F"}, {"N26", "发站 代售点", true}, {"N27", "到站 代售点", true},
                      {"N32", "列车时刻查询", true, "Ctrl+T"}, {"WatchTrain4", "有票提醒", true, "Ctrl+R"},
                      {"LongerStretch4", "查找更长区间", true}}},
  };
  for (const MenuCase& menu : menus) {
    const QList<QAction*> actions = Find<QMenu>(menu.menu)->actions();
    // This has to be an ASSERT: the loop below indexes actions by the expected count and would run
    // past the end of a shorter menu.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(menu.items.size())) << menu.menu;
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
      const MenuRow& expected = menu.items[i];
      const QAction* action = actions[static_cast<qsizetype>(i)];
      EXPECT_EQ(action->objectName(), QString::fromLatin1(expected.name)) << menu.menu;
      EXPECT_EQ(action->isSeparator(), expected.caption == nullptr) << expected.name;
      // A separator has a null caption, from which U() could not build a string, so its text is
      // left out of the comparison.
      if (expected.caption != nullptr) {
        EXPECT_EQ(action->text(), U(expected.caption)) << expected.name;
      }
      EXPECT_EQ(action->isEnabled(), expected.enabled) << expected.name;
      // toString() gives the portable form, so the table's "Ctrl+F" holds on every platform. The
      // comparison also runs for rows with an empty key and so catches a shortcut that was added
      // unasked.
      EXPECT_EQ(action->shortcut().toString(), QString::fromLatin1(expected.key)) << expected.name;
      // A popup menu shows only the keys it is told to.
      if (*expected.key != '\0') {
        EXPECT_TRUE(action->isShortcutVisibleInContextMenu()) << expected.name;
      }
    }
  }

  // Object name and caption are joined into one string per entry, so a single comparison covers
  // names, texts, order and count. "N2文件" is the action N2 with the caption 文件.
  QStringList bar;
  for (const QAction* action : Find<QMenuBar>("MainMenu1")->actions()) bar << action->objectName() + action->text();
  EXPECT_EQ(bar, (QStringList{U("N2文件"), U("N16列车查询网站"), U("N31列车时刻查询"), U("TransferPlans换乘方案"), U("N24下载最新版本"),
                              U("WatchList有票提醒"), U("DayCellsMenuItem多日余票")}));
}

// The shares cover a selection of columns; a column that is not listed has no width check.
struct ListCase {
  const char* name;
  int columns;
  QAbstractItemView::SelectionMode mode;
  std::vector<std::pair<int, int>> shares;  // column, share of the list's outer width in per cent
};

TEST_F(MainWindowTest, ListsHaveTheirColumnsAndSettings) {
  const ListCase lists[] = {
      {"ListView1", 16, QAbstractItemView::ExtendedSelection, {{0, 15}, {1, 5}, {10, 8}, {13, 10}, {14, 5}, {15, 0}}},
      {"ListView2", 13, QAbstractItemView::SingleSelection, {{0, 12}, {1, 7}, {3, 6}, {5, 14}, {6, 10}, {11, 6}, {12, 0}}},
      {"ListView3", 4, QAbstractItemView::ExtendedSelection, {{0, 30}, {1, 45}, {2, 12}, {3, 12}}},
  };
  for (const ListCase& list : lists) {
    ReportListView* view = List(list.name);
    EXPECT_EQ(view->model()->columnCount(), list.columns) << list.name;
    EXPECT_EQ(view->selectionMode(), list.mode) << list.name;
    EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows) << list.name;
    EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers) << list.name;
    EXPECT_TRUE(view->showGrid()) << list.name;
    EXPECT_EQ(view->toolTip(), U("单击右键弹出菜单，选择操作")) << list.name;
    // The design widths last only until the first size change, which came with the first showing.
    for (const auto& [column, share] : list.shares) {
      // The product comes before the division, and the fraction is dropped: 15 per cent of 530
      // pixels is 7950 / 100 = 79. A share of 0 expects a column of no width, as for the last
      // column of ListView1 and ListView2.
      EXPECT_EQ(view->columnWidth(column), view->width() * share / 100) << list.name << " column " << column;
    }
  }
  QStringList captions;
  for (int column = 0; column < 16; ++column) {
    captions << List("ListView1")->model()->headerData(column, Qt::Horizontal).toString();
  }
  // The closing bar belongs to the sixteenth column, whose caption is empty and whose share above
  // is 0.
  EXPECT_EQ(captions.join(u'|'),
            U("车次|发站|到站|发时|到时|历时|硬座|软座|硬卧|软卧|特等座|一等座|二等座|高级软卧|无座|"));
}

TEST_F(MainWindowTest, BoxesOfferTheirLists) {
  auto* days = Find<QComboBox>("ComboBox1");
  EXPECT_FALSE(days->isEditable());
  // The prompt is item 0 and fifteen days follow, so item n is today plus n - 1 days. With the
  // fixture's 5 May, item 1 is that day and item 15 is 19 May; Query(1, ...) therefore asks for
  // today.
  ASSERT_EQ(days->count(), 16);
  EXPECT_EQ(days->currentIndex(), 0);
  EXPECT_EQ(days->itemText(0), U("请选择查询日期"));
  EXPECT_EQ(days->itemText(1), U("2011年05月05日"));
  EXPECT_EQ(days->itemText(15), U("2011年05月19日"));

  for (const char* name : {"ComboBox2", "ComboBox3"}) {
    auto* stations = Find<QComboBox>(name);
    EXPECT_TRUE(stations->isEditable());
    ASSERT_EQ(stations->count(), 294);
    EXPECT_EQ(stations->itemText(0), U("阿克苏"));
    EXPECT_EQ(stations->itemText(293), U("遵化"));
    EXPECT_EQ(stations->currentText(), QString());
  }

  auto* provinces = Find<QComboBox>("ComboBox4");
  EXPECT_EQ(provinces->count(), 32);
  EXPECT_EQ(provinces->currentText(), U("请选择省份"));
  // Without a chosen province the second box has nothing to offer.
  EXPECT_EQ(Find<QComboBox>("ComboBox5")->count(), 0);
}

TEST_F(MainWindowTest, DateListCrossesTheYearForALateDecemberToday) {
  // The date is set before CreateForm, since the form from SetUp was built with the fixture's May
  // date. Item 8 is seven days after 25 December and so the first one in the new year.
  seams_.clock.today = CivilDate{2011, 12, 25};
  CreateForm(server_.BaseUrl());
  auto* days = Find<QComboBox>("ComboBox1");
  EXPECT_EQ(days->itemText(1), U("2011年12月25日"));
  EXPECT_EQ(days->itemText(8), U("2012年01月01日"));
  EXPECT_EQ(days->itemText(15), U("2012年01月08日"));
}

// Gives a combo box's name when the focus is on a direct child of it, such as its line edit, so
// the box counts as one stop. Without any focus the name is empty.
QString NameOfFocus() {
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr) return {};
  if (auto* combo = qobject_cast<QComboBox*>(focus->parentWidget())) return combo->objectName();
  return focus->objectName();
}

TEST_F(MainWindowTest, TabVisitsTheControlsInOrder) {
  // Tab passes over hidden widgets, and Panel1 is hidden when the window opens.
  Find<QWidget>("Panel1")->show();
  Find<QWidget>("ComboBox1")->setFocus();
  QStringList visited{NameOfFocus()};
  // Fifteen presses take the focus through fifteen controls and back to ComboBox1, hence sixteen
  // names. The focus widget is read anew for each press. Each list appears once, so Tab has to
  // leave a list instead of walking through its cells.
  for (int step = 0; step < 15; ++step) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << NameOfFocus();
  }
  EXPECT_EQ(visited.join(u' '),
            QStringLiteral("ComboBox1 ComboBox2 ComboBox3 Button1 Button2 ListView1 ListView2 ListView3 "
                           "ComboBox4 ComboBox5 Edit1 Button3 Button4 TreeView1 CheckBox1 ComboBox1"));
}

struct PlaceholderCase {
  const char* text;
  Qt::MouseButton button;
  const char* after;
};

// The parameter interface is a second base, so each case still gets its own fresh window from
// MainWindowTest.
class PlaceholderTest : public MainWindowTest, public ::testing::WithParamInterface<PlaceholderCase> {};

TEST_P(PlaceholderTest, PressingTheMouseClearsOnlyThePlaceholder) {
  auto* edit = Find<QLineEdit>("Edit1");
  edit->setText(U(GetParam().text));
  QTest::mouseClick(edit, GetParam().button);
  EXPECT_EQ(edit->text(), U(GetParam().after));
}

// Blanks around the placeholder do not protect it, and the middle button clears it as the left one
// does. Text typed by the user stays, even when it begins with the placeholder.
INSTANTIATE_TEST_SUITE_P(Edit1, PlaceholderTest,
                         ::testing::Values(PlaceholderCase{"地址中包含", Qt::LeftButton, ""},
                                           PlaceholderCase{"  地址中包含 ", Qt::LeftButton, ""},
                                           PlaceholderCase{"地址中包含", Qt::MiddleButton, ""},
                                           PlaceholderCase{"解放路", Qt::LeftButton, "解放路"},
                                           PlaceholderCase{"地址中包含 路", Qt::LeftButton, "地址中包含 路"}));

TEST_F(MainWindowTest, EscClosesTheWindow) {
  Find<QWidget>("ComboBox2")->setFocus();
  // The key goes to the focused station box and not to the form, so Esc must work while a station
  // is being typed. No request is running here; during a stretch search Esc gives up the search
  // and the window stays open.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(form_->isVisible());
}

TEST_F(MainWindowTest, StatusBarPanelsHaveTheirWidthsADividerAndPlainText) {
  auto* first = Find<QLabel>("StatusPanel0");
  auto* second = Find<QLabel>("StatusPanel1");
  // Five eighths of the bar (500 at an 800-pixel bar), then the 300-pixel contact panel.
  EXPECT_EQ(first->width(), 5 * Find<QWidget>("StatusBar1")->width() / 8);
  EXPECT_EQ(second->width(), 300);
  // The second panel starts exactly where the first ends, with no gap between them.
  EXPECT_EQ(second->x(), first->x() + first->width());
  for (const QLabel* panel : {first, second}) {
    EXPECT_EQ(panel->frameShape(), QFrame::Panel);
    EXPECT_EQ(panel->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(panel->alignment(), Qt::AlignCenter);
    // A caption from the service such as <b>K1</b> shows as it is written.
    EXPECT_EQ(panel->textFormat(), Qt::PlainText);
  }
  EXPECT_LE(form_->minimumSizeHint().width(), 800);  // the panels never hold the window wider
}

TEST_F(MainWindowTest, TicketRowsHighlightUnderTheMouse) {
  // Three rows let the middle one be highlighted while the row below it serves as the unchanged
  // neighbour.
  QueryWithAnswer(TicketPage("c", {{"K1"}, {"K2"}, {"K3"}}));
  ReportListView* list = List("ListView1");
  QWidget* viewport = list->viewport();
  const auto point_in_row = [list](int row) {
    // Inside the train column, right of its short caption.
    return QPoint(list->columnViewportPosition(1) - 6, list->rowViewportPosition(row) + list->rowHeight(row) / 2);
  };
  // grab() renders the viewport at once, so no wait for a repaint is needed.
  const auto colour_at = [viewport](QPoint at) { return viewport->grab().toImage().pixelColor(at); };
  const QColor plain = colour_at(point_in_row(1));

  // sendEvent delivers before it returns, so HotRow() can be read on the next line, and the real
  // mouse pointer is not moved. The event goes to the viewport, where an item view receives its
  // mouse input.
  const auto move_to = [](QWidget* widget, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
  };
  move_to(viewport, point_in_row(1));
  EXPECT_EQ(list->HotRow(), 1);
  EXPECT_NE(colour_at(point_in_row(1)), plain);
  EXPECT_EQ(colour_at(point_in_row(2)), plain);

  // Leaving must reset the hot row to -1 and also bring back the colour sampled before the first
  // move.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(viewport, &leave);
  EXPECT_EQ(list->HotRow(), -1);
  EXPECT_EQ(colour_at(point_in_row(1)), plain);

  move_to(List("ListView3")->viewport(), QPoint(10, 10));
  EXPECT_EQ(List("ListView3")->HotRow(), -1);  // only the ticket list tracks
}

TEST_F(MainWindowTest, CloseMenuItemClosesTheWindow) {
  Action("N5")->trigger();
  EXPECT_FALSE(form_->isVisible());
}

TEST_F(MainWindowTest, ServicesDefaultToTheLocalDemoWithoutASettingsFile) {
  // CreateForm would write services.ini again, so the second form is constructed directly, from
  // the same seams and directory. It is never shown.
  std::filesystem::remove(directory_ / "services.ini");
  TForm1 plain(seams_.Seams());
  EXPECT_EQ(plain.Services().TicketServiceBase, "http://127.0.0.1:18080");
  // The fixture's form was built while the file still existed and keeps the address it was given
  // then.
  EXPECT_EQ(form_->Services().TicketServiceBase, server_.BaseUrl());
}

}  // namespace
}  // namespace morvane::test
