// What a screen reader and a keyboard user get of the windows: every control that takes input has
// an accessible name and description, the labels name their boxes, and the list commands have
// keys of their own.

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <map>
#include <set>

#include "app/timetable_window.h"
#include "app/watch_list_window.h"
#include "main_window_fixture.h"
#include "widgets/day_cells_widget.h"

namespace morvane::test {
namespace {

// The controls of a window that take input, not those of the windows it owns: the boxes, line
// edits, buttons, lists and trees (headers are parts of their lists).
std::vector<QWidget*> InputControls(QWidget& window) {
  std::vector<QWidget*> controls;
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    if (widget->window() != &window) continue;
    const bool view = qobject_cast<QAbstractItemView*>(widget) != nullptr && qobject_cast<QHeaderView*>(widget) == nullptr;
    if (view || qobject_cast<QComboBox*>(widget) || qobject_cast<QLineEdit*>(widget) ||
        qobject_cast<QPushButton*>(widget) || qobject_cast<QCheckBox*>(widget) ||
        qobject_cast<DayCellButton*>(widget)) {
      controls.push_back(widget);
    }
  }
  return controls;
}

// What a screen reader is told of a control, through Qt's accessibility interfaces.
QString Said(QWidget* control, QAccessible::Text text) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
  return face == nullptr ? QString() : face->text(text);
}

std::string Describe(const QWidget* control) {
  return std::string(control->metaObject()->className()) + " " + control->objectName().toStdString() + " in " +
         control->parentWidget()->objectName().toStdString();
}

// The texts of the labels Qt's accessibility interface gives a control: its buddy labels and the
// title of the group box it stands in.
QStringList Labels(QWidget* control) {
  QStringList texts;
  for (const auto& [label, relation] : QAccessible::queryAccessibleInterface(control)->relations(QAccessible::Label)) {
    texts << label->text(QAccessible::Name);
  }
  return texts;
}

// Every control has a name of its own in its window (an editable box's line edit shares its box's)
// and a description, and Qt's accessibility interface says both. On X11 a box says its value where
// others say their name ("on Linux we use relations for this", says Qt): a box needs a label there.
void ExpectEveryControlNamed(QWidget& window, const std::set<QString>& must_hold) {
  std::map<QString, std::string> named;
  std::set<QString> seen;
  for (QWidget* control : InputControls(window)) {
    seen.insert(control->objectName());
    const QString name = control->accessibleName();
    EXPECT_FALSE(name.isEmpty()) << Describe(control) << " has no accessible name";
    if (qobject_cast<QComboBox*>(control) != nullptr) {
      EXPECT_FALSE(Labels(control).join(QString()).isEmpty()) << Describe(control) << " has no label";
    } else {
      EXPECT_EQ(Said(control, QAccessible::Name), name) << Describe(control);
    }
    EXPECT_FALSE(Said(control, QAccessible::Description).isEmpty()) << Describe(control) << " has no description";
    if (qobject_cast<QComboBox*>(control->parentWidget()) != nullptr || name.isEmpty()) continue;
    const auto [before, added] = named.emplace(name, Describe(control));
    EXPECT_TRUE(added) << Describe(control) << " has the name of " << before->second << ": " << name.toStdString();
  }
  for (const QString& object : must_hold) EXPECT_TRUE(seen.contains(object)) << object.toStdString();
}

class AccessibleControlsTest : public MainWindowTest {};

TEST_F(AccessibleControlsTest, EveryControlOfTheMainWindowHasANameAndADescription) {
  ExpectEveryControlNamed(*form_, {U("ComboBox1"), U("ComboBox2"), U("ComboBox3"), U("Button1"), U("Button2"),
                                   U("ListView1"), U("ListView2"), U("ListView3"), U("ComboBox4"), U("ComboBox5"),
                                   U("Edit1"), U("Button3"), U("TreeView1"), U("CheckBox1"), U("Button4"),
                                   U("DayCell0"), U("DayCell14")});
  // The two query buttons and the two close buttons are told apart.
  EXPECT_EQ(Find<QPushButton>("Button1")->accessibleName(), U("查询余票"));
  EXPECT_EQ(Find<QPushButton>("Button3")->accessibleName(), U("查询代售点"));
  EXPECT_EQ(Find<QPushButton>("Button4")->accessibleName(), U("关闭车次分析"));
  // The list's description names the keys of its commands.
  EXPECT_TRUE(Said(List("ListView1"), QAccessible::Description).contains(U("查询票价 Ctrl+F")));
}

TEST_F(AccessibleControlsTest, EveryControlOfTheTimetableWindowAndTheWatchListHasANameAndADescription) {
  EXPECT_TRUE(WhileShown([this] { Find<QAction>("N31")->trigger(); }, [](TForm2& timetable) {
    ExpectEveryControlNamed(timetable, {U("Edit1"), U("Button1"), U("Button2"), U("ListView1")});
  }));

  Find<QAction>("WatchList")->trigger();
  ASSERT_TRUE(form_->Watches().isVisible());
  ExpectEveryControlNamed(form_->Watches(), {U("WatchTable"), U("WatchPause"), U("WatchResume"), U("WatchRemove")});
  form_->Watches().close();
}

struct LabelCase {
  const char* label;
  const char* box;
  Qt::Key mnemonic;  // with Alt
};

TEST_F(AccessibleControlsTest, LabelsNameTheirBoxesAndTheirMnemonicsMoveTheFocusThere) {
  const LabelCase labels[] = {
      {"Label3", "ComboBox1", Qt::Key_D}, {"Label1", "ComboBox2", Qt::Key_F}, {"Label2", "ComboBox3", Qt::Key_T}};
  Find<QPushButton>("Button1")->setFocus();
  for (const LabelCase& row : labels) {
    auto* label = Find<QLabel>(row.label);
    auto* box = Find<QComboBox>(row.box);
    EXPECT_EQ(label->buddy(), box) << row.label;
    EXPECT_TRUE(Labels(box).contains(label->text().remove(u'&'))) << row.box << " is not labelled by " << row.label;
    QTest::keyClick(form_.get(), row.mnemonic, Qt::AltModifier);
    EXPECT_EVENTUALLY_EQ(QApplication::focusWidget() == box || box->isAncestorOf(QApplication::focusWidget()), true);
  }
}

class ListCommandKeysTest : public MainWindowTest {
 protected:
  // A query of three trains, K101 chosen in the tree, whose panel shows, then G7 in the list.
  void SetUp() override {
    MainWindowTest::SetUp();
    QueryWithAnswer(TicketPage("c", ThreeTrains()));
    ReportListView* list = List("ListView1");
    ASSERT_EQ(list->RowCount(), 3);
    if (!Find<QWidget>("Panel1")->isVisible()) Action("N29")->trigger();
    ASSERT_TRUE(Tree()->isVisible());
    Tree()->setCurrentIndex(Node(0, 4, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(1, 1)).center());
    ASSERT_EQ(form_->QueryState().SelectedTrainIndex, 1);
    ASSERT_EQ(Tree()->currentIndex(), Node(0, 4, 0));
  }

  void Press(QWidget* view, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    view->setFocus();
    EXPECT_EVENTUALLY_EQ(QApplication::focusWidget(), view);
    QTest::keyClick(view, key, modifiers);
  }

  // The train code of the last fare query.
  std::string LastFareTrain() const {
    const std::vector<std::string> requests = server_.Requests();
    if (requests.empty()) return {};
    const std::string& last = requests.back();
    const std::size_t at = last.find("&trainCode=");
    if (at == std::string::npos) return {};
    return last.substr(at + 11, last.find('&', at + 11) - at - 11);
  }
};

TEST_F(ListCommandKeysTest, FaresKeyAsksForTheTrainOfTheViewWithTheFocus) {
  ReportListView* list = List("ListView1");
  server_.Enqueue({MakeReply("addRow(1,x,G7,北京,上海,1,2,3,4,5,6,7,8,9,10<!--")});
  Press(list, Qt::Key_F);
  EXPECT_EVENTUALLY_EQ(server_.Requests().size(), std::size_t{2});
  EXPECT_EQ(LastFareTrain(), std::string(list->SubItem(1, 14)));

  // The tree's item asks only for a train node of the tree, whatever the list holds.
  Tree()->setCurrentIndex(Node(0, 4));
  Press(Tree(), Qt::Key_F);
  EXPECT_EQ(server_.Requests().size(), std::size_t{2});
  Tree()->setCurrentIndex(Node(0, 4, 0));
  server_.Enqueue({MakeReply("addRow(1,x,K101,北京,上海,1,2,3,4,5,6,7,8,9,10<!--")});
  Press(Tree(), Qt::Key_F);
  EXPECT_EVENTUALLY_EQ(server_.Requests().size(), std::size_t{3});
  EXPECT_EQ(LastFareTrain(), std::string(list->SubItem(0, 14)));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ListCommandKeysTest, TimetableAndWatchKeysRunTheirCommandsFromTheListAndTheTree) {
  int watch_asked = 0;
  form_->ChooseWatchClasses = [&]() -> std::optional<std::pair<std::vector<std::size_t>, long>> {
    ++watch_asked;
    return std::nullopt;
  };
  for (QWidget* view : {static_cast<QWidget*>(List("ListView1")), static_cast<QWidget*>(Tree())}) {
    const int before = watch_asked;
    Press(view, Qt::Key_R);
    EXPECT_EQ(watch_asked, before + 1) << view->objectName().toStdString();
  }

  // The timetable window opens over the list for the chosen train, asking the timetable site.
  QString shown_code;
  server_.Enqueue({MakeReply("<html></html>")});
  EXPECT_TRUE(WhileShown([this] { Press(List("ListView1"), Qt::Key_T); }, [&](TForm2& timetable) {
    shown_code = timetable.findChild<QLineEdit*>(U("Edit1"))->text();
  }));
  EXPECT_EQ(shown_code, U(std::string(List("ListView1")->SubItem(1, 14))));
}

// A screen reader reads an item's key as its accelerator.
TEST_F(AccessibleControlsTest, PopupMenusTellTheCommandKeys) {
  for (const char* menu : {"PopupMenu1", "PopupMenu4"}) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(Find<QMenu>(menu));
    ASSERT_NE(face, nullptr);
    std::map<QString, QString> keys;
    for (int item = 0; item < face->childCount(); ++item) {
      keys[face->child(item)->text(QAccessible::Name)] = face->child(item)->text(QAccessible::Accelerator);
    }
    EXPECT_EQ(keys[U("查询票价")], U("Ctrl+F")) << menu;
    EXPECT_EQ(keys[U("列车时刻查询")], U("Ctrl+T")) << menu;
    EXPECT_EQ(keys[U("有票提醒")], U("Ctrl+R")) << menu;
  }
}

// The keys the lists had before stay theirs: Ctrl+A selects every row, Ctrl+C copies them.
TEST_F(ListCommandKeysTest, SelectAllAndCopyKeysStayWithTheLists) {
  ReportListView* list = List("ListView1");
  Press(list, Qt::Key_A);
  EXPECT_EQ(list->SelectedRows().size(), std::size_t{3});
  Press(list, Qt::Key_C);
  EXPECT_EQ(seams_.clipboard.text.count(U("\r\n")), 5);  // empty line, day, captions, three rows
}

}  // namespace
}  // namespace morvane::test
