// The settings file at start and close, and the main window's size rules.

#include <sys/resource.h>

#include <QCheckBox>
#include <csignal>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>

#include "lists/main_window_layout.h"
#include "main_window_fixture.h"
#include "settings/settings_file.h"

namespace morvane::test {
namespace {

class SettingsTest : public MainWindowTest {
 protected:
  std::string SettingsText() const { return ReadTextFile(directory_ / "init.ini").value_or("<none>"); }
  QString Departure() const { return Find<QComboBox>("ComboBox2")->currentText(); }
  QString Arrival() const { return Find<QComboBox>("ComboBox3")->currentText(); }
  bool Expanded() const { return Find<QCheckBox>("CheckBox1")->isChecked(); }
  // The section that keeps the window's outer frame where it stands now.
  std::string WindowSection() const {
    const QRect frame = form_->frameGeometry();
    return "[window]\r\nleft=" + std::to_string(frame.x()) + "\r\ntop=" + std::to_string(frame.y()) +
           "\r\nwidth=" + std::to_string(frame.width()) + "\r\nheight=" + std::to_string(frame.height()) +
           "\r\nmaximized=0\r\n";
  }
};

TEST_F(SettingsTest, FirstStartShowsTheDefaultsAndTheUsageNoteThenCloseWritesTheFile) {
  std::filesystem::remove(directory_ / "init.ini");
  CreateForm(server_.BaseUrl(), false);
  QCoreApplication::processEvents();

  EXPECT_EQ(Departure(), U("长沙"));
  EXPECT_EQ(Arrival(), U("上海"));
  EXPECT_TRUE(Expanded());
  ASSERT_EQ(seams_.dialogs.boxes.size(), 1u);
  EXPECT_TRUE(seams_.dialogs.boxes[0].text.startsWith(U("1、本软件需要连上互联网使用")));

  Find<QComboBox>("ComboBox2")->setEditText(U("  北京 "));
  Find<QComboBox>("ComboBox3")->setEditText(U("天津\t"));
  const std::string window = WindowSection();
  form_->close();
  EXPECT_EQ(SettingsText(), AnsiFromUtf8("[init]\r\nstart=北京\r\narrive=天津\r\nexpand=1\r\n") + window);

  // The next start reads them back and shows no note.
  CreateForm(server_.BaseUrl(), false);
  QCoreApplication::processEvents();
  EXPECT_EQ(Departure(), U("北京"));
  EXPECT_EQ(Arrival(), U("天津"));
  EXPECT_EQ(seams_.dialogs.boxes.size(), 1u);
}

struct StartCase {
  const char* name;
  const char* file;  // UTF-8
  const char* departure;
  const char* arrival;
  bool expanded;
};

class SettingsStartTest : public SettingsTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(SettingsStartTest, ReadsTheStationsAndTheExpandSwitch) {
  std::ofstream(directory_ / "init.ini", std::ios::binary) << AnsiFromUtf8(GetParam().file);
  CreateForm(server_.BaseUrl());
  QCoreApplication::processEvents();
  EXPECT_EQ(Departure(), U(GetParam().departure));
  EXPECT_EQ(Arrival(), U(GetParam().arrival));
  EXPECT_EQ(Expanded(), GetParam().expanded);
  EXPECT_TRUE(Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    FormShow, SettingsStartTest,
    ::testing::Values(StartCase{"ExpandOne", "[init]\nstart=北京\narrive=广州\nexpand=1\n", "北京", "广州", true},
                      StartCase{"ExpandZero", "[init]\r\nstart=北京\r\nexpand=0\r\n", "北京", "上海", false},
                      StartCase{"ExpandTrue", "[init]\nexpand=true\n", "长沙", "上海", false},
                      StartCase{"ExpandEmpty", "[init]\nexpand=\n", "长沙", "上海", false},
                      // A present empty key is empty, not the default.
                      StartCase{"EmptyStart", "[init]\nstart=\n", "", "上海", true},
                      StartCase{"OtherSectionOnly", "[other]\nstart=北京\n", "长沙", "上海", true},
                      StartCase{"BinaryGarbage", "\x01\xFF[\x80\n=\n[init", "长沙", "上海", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, CloseKeepsEveryOtherLineOfTheFile) {
  const std::string before = AnsiFromUtf8("; 我的设置\r\n[other]\r\nkey=值\r\n[init]\r\nstart=旧\r\nmine=1\r\n\r\n[last]\r\nx=y");
  std::ofstream(directory_ / "init.ini", std::ios::binary) << before;
  CreateForm(server_.BaseUrl());
  Find<QComboBox>("ComboBox2")->setEditText(U("南京"));
  Find<QCheckBox>("CheckBox1")->setChecked(false);
  const std::string window = WindowSection();
  form_->close();
  // The last line gets its line end when the window's section follows it.
  EXPECT_EQ(SettingsText(), AnsiFromUtf8("; 我的设置\r\n[other]\r\nkey=值\r\n[init]\r\nstart=南京\r\nmine=1\r\narrive=上海\r\n"
                                         "expand=0\r\n\r\n[last]\r\nx=y\r\n") + window);
}

// A file that cannot be written is reported with its full name; the window closes all the same
// and nothing else is lost.
TEST_F(SettingsTest, UnwritableFileIsReportedAndTheWindowClosesAnyway) {
  const auto not_a_directory = directory_ / "plain";
  std::ofstream(not_a_directory) << "kept";
  seams_.current_directory.path = not_a_directory;
  CreateForm(server_.BaseUrl(), false);
  QCoreApplication::processEvents();
  seams_.dialogs.boxes.clear();  // the first run's note
  form_->close();
  EXPECT_FALSE(form_->isVisible());
  ASSERT_EQ(seams_.dialogs.boxes.size(), 1u);
  EXPECT_EQ(seams_.dialogs.boxes[0].kind, RecordingDialogs::Kind::Error);
  EXPECT_EQ(seams_.dialogs.boxes[0].title, U("Morvane"));
  EXPECT_EQ(seams_.dialogs.boxes[0].text,
            U("Unable to write to ") + QString::fromStdString((not_a_directory / "init.ini").string()) + u'.');
  EXPECT_EQ(ReadTextFile(not_a_directory), std::string("kept"));
}

TEST_F(SettingsTest, DirectoryInPlaceOfTheFileIsReportedAndKept) {
  std::filesystem::remove(directory_ / "init.ini");
  std::filesystem::create_directory(directory_ / "init.ini");
  CreateForm(server_.BaseUrl(), false);
  QCoreApplication::processEvents();
  EXPECT_EQ(Departure(), U("长沙"));
  seams_.dialogs.boxes.clear();
  form_->close();
  EXPECT_FALSE(form_->isVisible());
  ASSERT_EQ(seams_.dialogs.boxes.size(), 1u);
  EXPECT_EQ(seams_.dialogs.boxes[0].kind, RecordingDialogs::Kind::Error);
  EXPECT_TRUE(std::filesystem::is_directory(directory_ / "init.ini"));
}

// A huge settings file: the window comes up with its values and keeps every line at close.
// A line break pasted into a station box never reaches the file: a value never spans lines.
TEST_F(SettingsTest, ControlCharactersOfAStationBoxNeverReachTheFile) {
  Find<QComboBox>("ComboBox2")->setEditText(U("北京\n[evil]\r\nx=1"));
  Find<QComboBox>("ComboBox3")->setEditText(U("上\x01海\u0085"));
  const std::string window = WindowSection();
  form_->close();
  EXPECT_EQ(SettingsText(), AnsiFromUtf8("[init]\r\nstart=北京[evil]x=1\r\narrive=上海\r\nexpand=0\r\n") + window);
}

// A settings file over the size the program reads: the defaults, a report once the window shows,
// and at close a report instead of a write, so the file stays as it was.
TEST_F(SettingsTest, TooLargeFileKeepsTheDefaultsAndIsNeverWrittenOver) {
  const auto file = directory_ / "init.ini";
  std::ofstream(file, std::ios::binary) << AnsiFromUtf8("[init]\r\nstart=北京\r\n");
  std::filesystem::resize_file(file, kMaxSettingsFileBytes + 1);
  CreateForm(server_.BaseUrl());
  QCoreApplication::processEvents();
  EXPECT_EQ(Departure(), U("长沙"));
  EXPECT_EQ(Arrival(), U("上海"));
  const QString name = QString::fromStdString(file.string());
  EXPECT_EQ(Messages(), std::vector<QString>{U("File too large: ") + name + U(" is over ") +
                                             QString::number(kMaxSettingsFileBytes) + U(" bytes.")});
  form_->close();
  EXPECT_FALSE(form_->isVisible());
  ASSERT_EQ(seams_.dialogs.boxes.size(), 2u);
  EXPECT_EQ(seams_.dialogs.boxes[1].text, U("Unable to write to ") + name + u'.');
  EXPECT_EQ(std::filesystem::file_size(file), kMaxSettingsFileBytes + 1);
  EXPECT_EQ(ReadTextFile(file, kMaxSettingsFileBytes + 1)->substr(0, 18), AnsiFromUtf8("[init]\r\nstart=北京"));
}

// The same for services.ini: the built-in addresses and a report, the window goes on.
TEST_F(SettingsTest, TooLargeServicesFileIsReportedOnceTheWindowShows) {
  form_.reset();
  const auto file = directory_ / "services.ini";
  std::filesystem::resize_file(file, kMaxSettingsFileBytes + 1);
  form_ = std::make_unique<TForm1>(seams_.Seams());
  form_->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(form_->Services().TicketServiceBase, "http://127.0.0.1:18080");
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(Messages()[0].startsWith(U("File too large: ") + QString::fromStdString(file.string())));
  EXPECT_TRUE(Messages()[0].endsWith(U("; the built-in addresses apply.")));
}

// The user's own copies beside the file, whatever their names, survive a close.
TEST_F(SettingsTest, FilesBesideTheSettingsFileSurviveAClose) {
  const char* const names[] = {"init.ini.backup", "init.ini.202412", "init.ini.q7Xz0A"};
  for (const char* name : names) std::ofstream(directory_ / name) << "mine";
  form_->close();
  for (const char* name : names) EXPECT_EQ(ReadTextFile(directory_ / name), std::string("mine")) << name;
  EXPECT_TRUE(std::filesystem::exists(directory_ / "init.ini"));
}

// A value of services.ini that is not taken is named once the window shows, not passed over.
TEST_F(SettingsTest, IgnoredServiceSettingIsNamedOnceTheWindowShows) {
  form_.reset();
  std::ofstream(directory_ / "services.ini") << "[services]\nTicketServiceBase=" << server_.BaseUrl()
                                             << "\nRequestTimeout=100000000\n";
  form_ = std::make_unique<TForm1>(seams_.Seams());
  form_->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(form_->Services().RequestTimeout, std::nullopt);
  EXPECT_EQ(Messages(), std::vector<QString>{U("services.ini: ignored RequestTimeout, since it is not a number of seconds "
                                               "above 0 and up to 86400 (a day); the default is used.")});
}

TEST_F(SettingsTest, HugeFileIsReadAndKeptWhole) {
  std::string before = "[other]\r\n";
  for (int i = 0; i < 400000; ++i) before += "key" + std::to_string(i) + "=value\r\n";
  before += AnsiFromUtf8("[init]\r\nstart=北京\r\narrive=上海\r\nexpand=0\r\n[tail]\r\nlast=1\r\n");
  std::ofstream(directory_ / "init.ini", std::ios::binary) << before;
  CreateForm(server_.BaseUrl());
  EXPECT_EQ(Departure(), U("北京"));
  Find<QComboBox>("ComboBox3")->setEditText(U("广州"));
  const std::string window = WindowSection();
  form_->close();
  std::string after = before + window;
  after.replace(after.find(AnsiFromUtf8("arrive=上海")), AnsiFromUtf8("arrive=上海").size(), AnsiFromUtf8("arrive=广州"));
  EXPECT_TRUE(SettingsText() == after);
}

// The disk fills while the file is written: the error is reported with the file's name, the old
// file stays whole and the window closes.
TEST_F(SettingsTest, DiskFullAtCloseKeepsTheOldFile) {
  const std::string before = "[init]\r\nstart=\r\narrive=\r\nexpand=0\r\n" + std::string(8192, ';') + "\r\n";
  std::ofstream(directory_ / "init.ini", std::ios::binary) << before;
  CreateForm(server_.BaseUrl());
  rlimit limits{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limits), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = limits;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  form_->close();
  ::setrlimit(RLIMIT_FSIZE, &limits);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(form_->isVisible());
  ASSERT_EQ(seams_.dialogs.boxes.size(), 1u);
  EXPECT_EQ(seams_.dialogs.boxes[0].kind, RecordingDialogs::Kind::Error);
  EXPECT_EQ(seams_.dialogs.boxes[0].text,
            U("Unable to write to ") + QString::fromStdString((directory_ / "init.ini").string()) + u'.');
  EXPECT_TRUE(SettingsText() == before);
}

// The window's place, kept at close and taken again at the next start.

// A little larger than the minimum and a little off the area's corner, as far as the area allows.
QRect InsidePlace(const QRect& area) {
  const QSize size(std::min(820, area.width()), std::min(620, area.height()));
  return QRect(QPoint(area.x() + std::min(37, area.width() - size.width()), area.y() + std::min(23, area.height() - size.height())),
               size);
}

struct PlaceCase {
  const char* name;
  // The kept frame and where it is expected, from the work area's rectangle.
  QRect (*kept)(const QRect& area);
  QRect (*restored)(const QRect& area);
};

class WindowPlaceTest : public SettingsTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(WindowPlaceTest, StartsWhereItWasKeptWithinTheWorkArea) {
  const QRect area = form_->screen()->availableGeometry();
  const QRect kept = GetParam().kept(area);
  std::ofstream(directory_ / "init.ini", std::ios::binary)
      << "[init]\r\nexpand=0\r\n[window]\r\nleft=" << kept.x() << "\r\ntop=" << kept.y() << "\r\nwidth=" << kept.width()
      << "\r\nheight=" << kept.height() << "\r\n";
  CreateForm(server_.BaseUrl());
  EXPECT_EVENTUALLY_EQ(form_->frameGeometry(), GetParam().restored(area));
  EXPECT_TRUE(Messages().empty());
}

// The outer frame lies within the work area (the screens tested on are 800 x 600 or larger).
INSTANTIATE_TEST_SUITE_P(
    FormShow, WindowPlaceTest,
    ::testing::Values(
        PlaceCase{"Inside", &InsidePlace, &InsidePlace},
        PlaceCase{"OffScreenComesBack",
                  [](const QRect& a) { return QRect(a.right() + 5000, a.bottom() + 3000, 800, 600); },
                  [](const QRect& a) { return QRect(a.x() + a.width() - 800, a.y() + a.height() - 600, 800, 600); }},
        PlaceCase{"AboveAndLeftComesBack",
                  [](const QRect& a) { return QRect(a.x() - 5000, a.y() - 3000, 800, 600); },
                  [](const QRect& a) { return QRect(a.x(), a.y(), 800, 600); }},
        PlaceCase{"NeverBelowTheMinimum",
                  [](const QRect& a) { return QRect(a.x(), a.y(), 300, 200); },
                  [](const QRect& a) { return QRect(a.x(), a.y(), 800, 600); }},
        PlaceCase{"NeverLargerThanTheWorkArea",
                  [](const QRect& a) { return QRect(a.x() - 10, a.y() - 10, a.width() + 400, a.height() + 300); },
                  [](const QRect& a) { return a; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Maximised, closed and started again, three times: the window opens maximised each time, and
// back in its normal state it has the very frame it had before the first round. (Under a window
// manager that draws no borders around a maximised window the normal frame shrank every round.)
TEST_F(SettingsTest, AMaximisedWindowIsKeptMaximisedAndItsNormalFrameExactly) {
  const QRect normal = InsidePlace(form_->screen()->availableGeometry());
  const QSize frame_extra = form_->frameGeometry().size() - form_->size();
  form_->resize(normal.size() - frame_extra);
  form_->move(normal.topLeft());
  EXPECT_EVENTUALLY_EQ(form_->frameGeometry(), normal);
  for (int round = 0; round < 3; ++round) {
    form_->setWindowState(form_->windowState() | Qt::WindowMaximized);
    EXPECT_EVENTUALLY_EQ(form_->isMaximized(), true);
    EXPECT_EVENTUALLY_EQ(form_->frameGeometry().size(), form_->screen()->availableGeometry().size());
    form_->close();
    EXPECT_NE(SettingsText().find("maximized=1\r\n"), std::string::npos) << round;
    CreateForm(server_.BaseUrl());
    EXPECT_EVENTUALLY_EQ(form_->isMaximized(), true);
  }
  form_->setWindowState(form_->windowState() & ~Qt::WindowMaximized);
  EXPECT_EVENTUALLY_EQ(form_->frameGeometry(), normal);
  form_->close();
  EXPECT_NE(SettingsText().find(WindowSection()), std::string::npos);
}

// A file without the window's section (the first start included) centres it at 800 x 600.
TEST_F(SettingsTest, WithoutAKeptPlaceTheWindowStartsCentred) {
  const QRect area = form_->screen()->availableGeometry();
  EXPECT_EVENTUALLY_EQ(form_->frameGeometry(),
                       QRect(area.x() + (area.width() - 800) / 2, area.y() + (area.height() - 600) / 2, 800, 600));
}

TEST_F(SettingsTest, ThePlaceKeptAtCloseIsWhereTheNextStartOpens) {
  const QSize frame_extra = form_->frameGeometry().size() - form_->size();
  form_->resize(QSize(800, 640) - frame_extra);
  EXPECT_EVENTUALLY_EQ(form_->frameGeometry().size(), QSize(800, 640));
  const QRect closed = form_->frameGeometry();
  form_->close();
  CreateForm(server_.BaseUrl());
  EXPECT_EVENTUALLY_EQ(form_->frameGeometry(), closed);
}

// Layout.

class LayoutTest : public MainWindowTest {};

TEST_F(LayoutTest, NeverSmallerThan800By600EachDimensionOnItsOwn) {
  const QSize frame_extra = form_->frameGeometry().size() - form_->size();
  const std::pair<QSize, QSize> cases[] = {{{700, 500}, {800, 600}}, {{700, 650}, {800, 650}}, {{900, 500}, {900, 600}}};
  for (const auto& [asked, outer] : cases) {
    form_->resize(asked - frame_extra);
    EXPECT_EVENTUALLY_EQ(form_->frameGeometry().size(), outer);
  }
}

TEST_F(LayoutTest, ControlsFollowTheWidth) {
  QueryWithAnswer(TicketPage("c", ThreeTrains()));
  QWidget* panel = Find<QWidget>("Panel1");
  panel->move(20, 300);  // dragged away
  auto* list = List("ListView1");
  list->setColumnWidth(15, 60);  // the hidden column made visible by hand

  const QSize frame_extra = form_->frameGeometry().size() - form_->size();
  form_->resize(QSize(1000, 700) - frame_extra);
  EXPECT_EVENTUALLY_EQ(form_->frameGeometry().size(), QSize(1000, 700));

  // Centred, unless that covers the times, which end at 40 % of the list.
  const int times_end = list->viewport()->mapTo(panel->parentWidget(), QPoint(list->columnViewportPosition(6), 0)).x();
  EXPECT_EQ(panel->pos(), QPoint(std::max((1000 - 265) / 2, times_end + 1), Find<QWidget>("GroupBox2")->y()));
  auto* bar = Find<QWidget>("GroupBox1");
  EXPECT_EQ(Find<QWidget>("Panel2")->pos(), QPoint((bar->width() - 761) / 2, 8));
  EXPECT_EQ(list->columnWidth(0), list->width() * 15 / 100);
  EXPECT_EQ(list->columnWidth(13), list->width() * 10 / 100);
  EXPECT_EQ(list->columnWidth(15), 0);
  auto* agencies = List("ListView3");
  EXPECT_EQ(agencies->columnWidth(1), agencies->width() * 45 / 100);
  EXPECT_EQ(Find<QLabel>("StatusPanel0")->width(), 5 * Find<QWidget>("StatusBar1")->width() / 8);

  // Taller: only the lower boxes grow; the upper lists keep their heights.
  const int upper = Find<QWidget>("GroupBox2")->height();
  const int lower = Find<QWidget>("GroupBox4")->height();
  form_->resize(QSize(1000, 800) - frame_extra);
  EXPECT_EVENTUALLY_EQ(Find<QWidget>("GroupBox4")->height(), lower + 100);
  EXPECT_EQ(Find<QWidget>("GroupBox2")->height(), upper);
}

// After a query at the start size and at the screen's whole width, the panel stands clear of the
// ticket list's times, departure to travel time, and inside the window.
TEST_F(LayoutTest, PanelOpensClearOfTheTimes) {
  const QSize frame_extra = form_->frameGeometry().size() - form_->size();
  for (const int width : {800, form_->screen()->availableGeometry().width()}) {
    form_->resize(QSize(width, 600) - frame_extra);
    EXPECT_EVENTUALLY_EQ(form_->frameGeometry().width(), width);
    QueryWithAnswer(TicketPage("c", ThreeTrains()));
    QWidget* panel = Find<QWidget>("Panel1");
    ASSERT_TRUE(panel->isVisible());
    auto* list = List("ListView1");
    const QPoint travel_time_end =
        list->viewport()->mapTo(panel->parentWidget(), QPoint(list->columnViewportPosition(5) + list->columnWidth(5), 0));
    EXPECT_GT(panel->x(), travel_time_end.x()) << width;
    EXPECT_LE(panel->geometry().right(), panel->parentWidget()->width()) << width;
  }
}

// Where no window manager answers the first showing with a second size change, the shares still
// follow the lists' real widths: a size change made while the window is hidden reaches the lists
// only after the window's own handler has run.
TEST_F(LayoutTest, SharesFollowTheListsRealWidthAfterAChangeWhileHidden) {
  const QSize frame_extra = form_->frameGeometry().size() - form_->size();
  form_->hide();
  form_->resize(QSize(1000, 700) - frame_extra);
  form_->show();
  const std::pair<const char*, const std::vector<int>*> lists[] = {
      {"ListView1", &TicketListShares()}, {"ListView2", &FareListShares()}, {"ListView3", &AgencyListShares()}};
  for (const auto& [name, shares] : lists) {
    auto* list = List(name);
    EXPECT_EVENTUALLY_EQ(list->columnWidth(0), ShareWidths(list->width(), *shares)[0]);
    for (std::size_t column = 0; column < shares->size(); ++column) {
      EXPECT_EQ(list->columnWidth(static_cast<int>(column)), ShareWidths(list->width(), *shares)[column])
          << name << " column " << column;
    }
  }
}

// The width a cell needs to show value whole, measured as the list sizes a column to its content:
// the list's own font, its style's cell margins and the grid line.
int NeededWidth(ReportListView* list, int column, const char* value) {
  std::vector<std::string> row(static_cast<std::size_t>(list->model()->columnCount()));
  row[static_cast<std::size_t>(column)] = AnsiFromUtf8(value);
  list->SetRows(TextRows{row});
  return static_cast<QAbstractItemView*>(list)->sizeHintForColumn(column);
}

struct ColumnFitCase {
  const char* list;
  std::vector<int> columns;
  const char* value;  // the widest of its kind in the demo's answers
};

class ColumnFitTest : public MainWindowTest, public ::testing::WithParamInterface<ColumnFitCase> {};

// At the start size the times a traveller chooses a train by show whole, and so do the other
// values of the demo's answers that a column of the design width can hold. The width is the
// smaller of the column's at start and its share of a list of the design width (773 and 597).
TEST_P(ColumnFitTest, ValueShowsWholeAtTheStartSize) {
  const ColumnFitCase& c = GetParam();
  auto* list = List(c.list);
  const bool agencies = std::string(c.list) == "ListView3";
  const std::vector<int>& shares = std::string(c.list) == "ListView1" ? TicketListShares()
                                   : agencies                         ? AgencyListShares()
                                                                      : FareListShares();
  const std::vector<int> design = ShareWidths(agencies ? 597 : 773, shares);
  for (const int column : c.columns) {
    const int width = std::min(list->columnWidth(column), design[static_cast<std::size_t>(column)]);
    EXPECT_LE(NeededWidth(list, column, c.value), width) << c.list << " column " << column << ": " << c.value;
  }
}

INSTANTIATE_TEST_SUITE_P(
    StartSize, ColumnFitTest,
    ::testing::Values(ColumnFitCase{"ListView1", {0}, "K1508(苏州-上海)"},
                      ColumnFitCase{"ListView1", {1, 2}, "石家庄"},
                      ColumnFitCase{"ListView1", {3, 4}, "23:59"},
                      ColumnFitCase{"ListView1", {5}, "39:20"},
                      ColumnFitCase{"ListView1", {6, 7, 8, 9, 10, 11, 12, 13, 14}, "1234"},
                      ColumnFitCase{"ListView1", {6, 7, 8, 9, 10, 11, 12, 13, 14}, "--"},
                      ColumnFitCase{"ListView2", {0}, "K1508(苏州-上海)"},
                      ColumnFitCase{"ListView2", {1, 2}, "石家庄"},
                      ColumnFitCase{"ListView2", {3, 4, 7, 8, 9, 11}, "1234.5"},
                      ColumnFitCase{"ListView2", {5}, "969.0/1014.5/1060.0"},
                      ColumnFitCase{"ListView2", {6, 10}, "1234.5/1320.0"},
                      ColumnFitCase{"ListView3", {0}, "石家庄市经济开发区火车站代售点"},
                      ColumnFitCase{"ListView3", {1}, "石家庄市经济开发区解放路322号"},
                      ColumnFitCase{"ListView3", {2}, "07:00-21:00"},
                      ColumnFitCase{"ListView3", {3}, "12"}),
    [](const auto& info) {
      return std::string(info.param.list) + "_" + std::to_string(info.index);
    });

// What a hover over the point shows as its tooltip; empty for none.
QString TooltipAt(QWidget* widget, const QPoint& at) {
  QToolTip::hideText();
  QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
  QApplication::sendEvent(widget, &help);
  const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
  QToolTip::hideText();
  return text;
}

struct TooltipCase {
  const char* name;
  int column;          // of the ticket list
  const char* value;   // UTF-8
  int column_width;    // 0: the start size's
  const char* shown;   // the tooltip, UTF-8
};

class CellTooltipTest : public MainWindowTest, public ::testing::WithParamInterface<TooltipCase> {};

// A cell its column cuts short shows its whole text on hover; one that fits keeps the list's hint.
TEST_P(CellTooltipTest, CutCellShowsItsWholeText) {
  const TooltipCase& c = GetParam();
  std::vector<TrainLine> trains{{"K1(甲-乙)", "22:00", "06:00"}};
  QueryWithAnswer(TicketPage("c", trains));
  auto* list = List("ListView1");
  std::vector<std::string> row(16);
  for (std::size_t cell = 0; cell < row.size(); ++cell) row[cell] = std::string(list->Rows().Cell(0, cell));
  row[static_cast<std::size_t>(c.column)] = AnsiFromUtf8(c.value);
  list->SetRows(TextRows{row});
  if (c.column_width > 0) list->setColumnWidth(c.column, c.column_width);
  QCoreApplication::processEvents();
  const QRect cell = list->visualRect(list->model()->index(0, c.column));
  EXPECT_EQ(TooltipAt(list->viewport(), cell.center()), U(c.shown));
}

INSTANTIATE_TEST_SUITE_P(
    StartSize, CellTooltipTest,
    ::testing::Values(TooltipCase{"StationThatFits", 1, "石家庄", 0, "单击右键弹出菜单，选择操作"},
                      TooltipCase{"LongStationCut", 1, "乌鲁木齐南", 0, "乌鲁木齐南"},
                      TooltipCase{"CaptionCut", 0, "K1508(苏州-上海)", 40, "K1508(苏州-上海)"},
                      TooltipCase{"NextDayArrivalThatFits", 4, "06:00", 0, "次日到达"},
                      TooltipCase{"NextDayArrivalCut", 4, "06:00", 12, "06:00\n次日到达"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every column caption of the three lists shows whole at the start size, so none needs a tooltip.
TEST_F(LayoutTest, EveryCaptionShowsWholeOrInItsTooltip) {
  for (const char* name : {"ListView1", "ListView2", "ListView3"}) {
    auto* list = List(name);
    QHeaderView* header = list->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
      if (header->sectionSize(column) == 0) continue;  // the hidden train code
      const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
      EXPECT_LE(header->sectionSizeHint(column), header->sectionSize(column)) << name << " column " << column;
      EXPECT_EQ(TooltipAt(header->viewport(), at), QString()) << name << " column " << column;
    }
  }
  // Made narrower by hand, a caption shows whole on hover.
  auto* fares = List("ListView2");
  fares->setColumnWidth(5, 20);
  QHeaderView* header = fares->horizontalHeader();
  EXPECT_EQ(TooltipAt(header->viewport(), QPoint(header->sectionViewportPosition(5) + 10, header->height() / 2)),
            U("硬卧上/中/下"));
}

}  // namespace
}  // namespace morvane::test
