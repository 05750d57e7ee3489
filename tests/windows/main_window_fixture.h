#pragma once

// A main window under test: recorded platform seams, a fixed today, services.ini in a temporary
// current directory pointing at a scripted loopback server.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/timetable_window.h"
#include "platform/recording_seams.h"
#include "support/scripted_server.h"
#include "web/text_primitives.h"
#include "widgets/report_list_widget.h"

// Readable failure messages for texts and geometry.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QSize& size, std::ostream* out) { *out << size.width() << " x " << size.height(); }
inline void PrintTo(const QPoint& point, std::ostream* out) { *out << point.x() << ", " << point.y(); }
inline void PrintTo(const QRect& rect, std::ostream* out) {
  *out << rect.x() << ", " << rect.y() << " " << rect.width() << " x " << rect.height();
}

// Processes events until actual equals expected or the time is up, then compares them as
// GoogleTest does. (QTest's QTRY macros report to QTest, where a failure would pass unseen.)
#define EXPECT_EVENTUALLY_EQ_WITHIN(actual, expected, milliseconds)                               \
  do {                                                                                            \
    static_cast<void>(QTest::qWaitFor([&] { return (actual) == (expected); }, (milliseconds)));  \
    EXPECT_EQ(actual, expected);                                                                  \
  } while (false)
#define EXPECT_EVENTUALLY_EQ(actual, expected) EXPECT_EVENTUALLY_EQ_WITHIN(actual, expected, 5000)

namespace morvane::test {

inline QString U(const std::string& utf8) { return QString::fromStdString(utf8); }

// One train of a scripted answer; the caption may carry a "^" link target.
struct TrainLine {
  std::string caption;
  std::string departure = "08:00";
  std::string arrival = "10:00";
};

// "K" and the number: a train caption for long lists. (Built by appending: gcc 12 warns wrongly
// on a literal + std::string.)
inline std::string NumberedTrain(std::size_t number, std::string_view route = {}) {
  std::string caption = "K";
  caption += std::to_string(number);
  caption += route;
  return caption;
}

// A remaining-ticket page (UTF-8) with the given caption and one grid call per train, padded
// in front so that it is at least min_length bytes long once the program holds it as working text.
inline std::string TicketPage(const std::string& caption, const std::vector<TrainLine>& trains,
                              std::size_t min_length = 700) {
  std::string page = "parent.document.getElementById(\"gridbox_caption\").innerHTML='" + caption +
                     "';\n      parent.mygrid.clearAll();\n";
  int id = 0;
  for (const TrainLine& train : trains) {
    page += "parent.mygrid.addRow(\"" + std::to_string(++id) + "," + train.caption + ",北京,上海," +
            train.departure + "," + train.arrival + ",09:00";
    for (int seat = 0; seat < 9; ++seat) page += ",s" + std::to_string(seat);
    page += "\");\n";
  }
  page += "</script>";
  const std::string head = "<html><script>\n";
  const std::size_t length = AnsiFromUtf8(head + page).size();
  if (length < min_length) page.insert(0, std::string(min_length - length, ' '));
  return head + page;
}

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() : directory_(MakeDirectory()), seams_(CivilDate{2011, 5, 5}, directory_) {}

  ~MainWindowTest() override {
    form_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  void SetUp() override { CreateForm(server_.BaseUrl()); }

  // A window as a user who has run the program before finds it: the settings file holds empty
  // stations and a collapsed tree (a first run is tested on its own).
  void CreateForm(const std::string& ticket_service, bool previous_run = true) {
    form_.reset();
    std::ofstream(directory_ / "services.ini") << "[services]\nTicketServiceBase=" << ticket_service
                                               << "\nTimetableServiceBase=" << ticket_service << "\n";
    if (previous_run && !std::filesystem::exists(directory_ / "init.ini")) {
      std::ofstream(directory_ / "init.ini") << "[init]\r\nstart=\r\narrive=\r\nexpand=0\r\n";
    }
    form_ = std::make_unique<TForm1>(seams_.Seams());
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  template <typename Widget>
  Widget* Find(const char* name) const {
    auto* widget = form_->findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QAction* Action(const char* name) const { return Find<QAction>(name); }

  // Runs trigger; while the timetable window shows modally, hands it to look_at and closes it.
  // False when the window never showed.
  bool WhileShown(const std::function<void()>& trigger, const std::function<void(TForm2&)>& look_at) {
    bool shown = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      TForm2* window = form_->TimetableWindow();
      if (window == nullptr || !window->isVisible()) return;
      timer.stop();
      shown = true;
      look_at(*window);
      window->close();
    });
    timer.start(0);
    trigger();
    timer.stop();
    return shown;
  }
  ReportListView* List(const char* name) const { return Find<ReportListView>(name); }
  QTreeView* Tree() const { return Find<QTreeView>("TreeView1"); }

  // A node of the analysis tree: group g, its category c, that category's train t.
  QModelIndex Node(int g, int c = -1, int t = -1) const {
    const QAbstractItemModel* model = Tree()->model();
    QModelIndex node = model->index(g, 0);
    if (c >= 0) node = model->index(c, 0, node);
    if (t >= 0) node = model->index(t, 0, node);
    EXPECT_TRUE(node.isValid()) << g << "," << c << "," << t;
    return node;
  }

  QString Cell(const char* list, int row, int column) const {
    const QAbstractItemModel* model = List(list)->model();
    return model->data(model->index(row, column)).toString();
  }

  // Picks the day item and types the stations, then presses the query button with the mouse.
  void Query(int day_item, const QString& from, const QString& to) {
    Find<QComboBox>("ComboBox1")->setCurrentIndex(day_item);
    Find<QComboBox>("ComboBox2")->setEditText(from);
    Find<QComboBox>("ComboBox3")->setEditText(to);
    QTest::mouseClick(Find<QPushButton>("Button1"), Qt::LeftButton);
  }

  void QueryWithAnswer(const std::string& page) {
    server_.Enqueue({MakeReply(page)});
    Query(1, U("北京"), U("上海"));
  }

  // The trains K101 (evening to morning, linked), G7 (morning to afternoon) and 1461 (afternoon).
  static std::vector<TrainLine> ThreeTrains() {
    return {{"K101(北京-上海)^/lieche/checi.php?checi=K101", "23:10", "07:05"},
            {"G7(北京南-上海虹桥)", "09:00", "13:48"},
            {"1461", "12:00", "17:59"}};
  }

  std::vector<QString> Messages() const {
    std::vector<QString> texts;
    for (const auto& box : seams_.dialogs.boxes) texts.push_back(box.text);
    return texts;
  }

  static std::filesystem::path MakeDirectory() {
    static std::atomic<int> counter{0};
    const auto path = std::filesystem::temp_directory_path() /
                      ("morvane-window-" + std::to_string(QCoreApplication::applicationPid()) + "-" +
                       std::to_string(counter++));
    std::filesystem::create_directories(path);
    return path;
  }

  std::filesystem::path directory_;
  RecordingSeams seams_;
  ScriptedServer server_;
  std::unique_ptr<TForm1> form_;
};

}  // namespace morvane::test
