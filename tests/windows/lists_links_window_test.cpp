// Select-all and copy on the main window's lists; site links, map searches, the usage note and
// the connection test.

#include <QComboBox>
#include <QLineEdit>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolTip>
#include <QSignalSpy>
#include <QStandardPaths>

#include "main_window_fixture.h"
#include "platform/qt_seams.h"

namespace morvane::test {
namespace {

// Fifteen captions joined by fourteen tabs; a copied ticket row must match them cell for cell, so
// a column added to the list changes this text and the tab count checked below.
const QString kTicketCaptions = QString::fromUtf8(
    "车次\t发站\t到站\t发时\t到时\t历时\t硬座\t软座\t硬卧\t软卧\t特等座\t一等座\t二等座\t高级软卧\t无座");

// Builds an agency reply with rows numbered from 1. An address travels between nine leading
// characters and a closing ^L, so "Road 1" goes out as "123456789Road 1^L" and the copy tests
// expect plain "Road 1" back. Script text follows the XML, so the reply as a whole is not
// well-formed XML. Names and addresses go in unescaped: a < or & in a test's data would become
// markup.
std::string AgencyPage(const std::vector<std::pair<std::string, std::string>>& agencies) {
  std::string page = "<?xml version='1.0' ?><rows>";
  int id = 0;
  for (const auto& [name, address] : agencies) {
    const std::string n = std::to_string(++id);
    page += "<row id='" + n + "'><cell>" + n + "</cell><cell>" + name + "</cell><cell>123456789" + address +
            "^L</cell><cell>H</cell><cell>W</cell></row>";
  }
  return page + "</rows>12345parent.mygrid.parse(s,\"xml\");";
}

class ListsAndLinksTest : public MainWindowTest {
 protected:
  // Leaves the window with three trains, the first one selected, and the given agencies listed.
  // The reply is queued before the trigger because the row count is checked straight after it. A
  // failed ASSERT here ends only this helper; the calling test runs on.
  void FillAgencies(const std::vector<std::pair<std::string, std::string>>& agencies) {
    QueryWithAnswer(TicketPage("c", ThreeTrains()));  // also makes the station items usable
    List("ListView1")->SetRowSelected(0, true);
    server_.Enqueue({MakeReply(AgencyPage(agencies))});
    Action("N6")->trigger();  // 北京
    ASSERT_EQ(List("ListView3")->RowCount(), static_cast<int>(agencies.size()));
  }
};

TEST_F(ListsAndLinksTest, SelectAllThenCopyTheTicketList) {
  QueryWithAnswer(TicketPage("c", ThreeTrains()));
  Action("N9")->trigger();
  Action("N10")->trigger();
  // Headed by the date box, captions without the hidden code column, rows in list order.
  EXPECT_EQ(seams_.clipboard.text,
            U("\r\n2011年05月05日\r\n") + kTicketCaptions +
                U("\r\nK101(北京-上海)\t北京\t上海\t23:10\t07:05\t09:00\ts0\ts1\ts2\ts3\ts4\ts5\ts6\ts7\ts8"
                  "\r\nG7(北京南-上海虹桥)\t北京\t上海\t09:00\t13:48\t09:00\ts0\ts1\ts2\ts3\ts4\ts5\ts6\ts7\ts8"
                  "\r\n1461\t北京\t上海\t12:00\t17:59\t09:00\ts0\ts1\ts2\ts3\ts4\ts5\ts6\ts7\ts8"));
}

TEST_F(ListsAndLinksTest, CopyListsRowsInListOrderUnderTheDateBoxText) {
  QueryWithAnswer(TicketPage("c", ThreeTrains()));
  // Selected bottom row first, so a copy in the order of selection would put 1461 ahead of K101
  // and fail below.
  List("ListView1")->SetRowSelected(2, true);
  List("ListView1")->SetRowSelected(0, true);
  Find<QComboBox>("ComboBox1")->setCurrentIndex(0);  // the prompt heads the copy as it stands
  Action("N10")->trigger();
  const QStringList lines = seams_.clipboard.text.split(U("\r\n"));
  // The text opens with a line end and has none at its close: an empty piece, the heading, the
  // captions and two rows make five.
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[0], QString());
  EXPECT_EQ(lines[1], U("请选择查询日期"));
  EXPECT_TRUE(lines[3].startsWith(U("K101(")));
  EXPECT_TRUE(lines[4].startsWith(U("1461\t")));
  // Fourteen tabs part fifteen cells, one for each caption.
  EXPECT_EQ(lines[4].count(u'\t'), 14);
}

TEST_F(ListsAndLinksTest, CopyTheFareRowAndTheAgencies) {
  // The second agency has no address; its copied row must keep the empty cell, "N2\t\tH\tW", or
  // the hours would slide under the address caption.
  FillAgencies({{"N1", "Road 1"}, {"N2", ""}});
  // The train and its two stations come back as K101(北京-上海) and two cells of their own. Ten
  // numbers follow, but the list has nine fare columns: 1 to 8 fill the first eight and the last
  // one is expected to read 1.
  server_.Enqueue({MakeReply("addRow(1,x,K101,北京,上海,1,2,3,4,5,6,7,8,9,10<!--")});
  Action("N1")->trigger();
  ASSERT_EQ(List("ListView2")->RowCount(), 1);
  List("ListView2")->SetRowSelected(0, true);
  Action("N11")->trigger();
  EXPECT_EQ(seams_.clipboard.text,
            U("\r\n2011年05月05日\r\n车次\t发站\t到站\t硬座\t软座\t硬卧上/中/下\t软卧上/下\t特等座\t一等座\t二等座\t高软上/下\t无座"
              "\r\nK101(北京-上海)\t北京\t上海\t1\t2\t3\t4\t5\t6\t7\t8\t1"));

  Action("N12")->trigger();
  Action("N13")->trigger();
  EXPECT_EQ(seams_.clipboard.text,
            U("\r\n2011年05月05日\r\n代售点名称\t地址\t营业时间\t窗口数量\r\nN1\tRoad 1\tH\tW\r\nN2\t\tH\tW"));
  // One write for the fare copy and one for the agency copy; selecting the rows through N12 writes
  // nothing.
  EXPECT_EQ(seams_.clipboard.writes, 2);
}

// Ctrl+C in a list copies what the list's copy command copies, not the focused cell.
TEST_F(ListsAndLinksTest, CopyKeyInEachListDoesWhatItsCopyCommandDoes) {
  FillAgencies({{"N1", "Road 1"}, {"N2", ""}});
  server_.Enqueue({MakeReply("addRow(1,x,K101,北京,上海,1,2,3,4,5,6,7,8,9,10<!--")});
  Action("N1")->trigger();
  List("ListView2")->SetRowSelected(0, true);
  // Only the second and third lists need a row selected here; the first still has the one chosen
  // by FillAgencies.
  List("ListView3")->SetRowSelected(1, true);
  const std::pair<const char*, const char*> lists[] = {{"ListView1", "N10"}, {"ListView2", "N11"}, {"ListView3", "N13"}};
  for (const auto& [name, copy] : lists) {
    // Emptied first, so that a key the list ignores leaves an empty text instead of the previous
    // copy, and the comparison below fails.
    seams_.clipboard.text.clear();
    List(name)->setFocus();
    QTest::keyClick(List(name), Qt::Key_C, Qt::ControlModifier);
    const QString by_key = seams_.clipboard.text;
    Action(copy)->trigger();
    EXPECT_EQ(by_key, seams_.clipboard.text) << name;
    EXPECT_TRUE(by_key.startsWith(U("\r\n2011年05月05日\r\n"))) << name;
  }
  // Three lists, copied once by key and once by command: a key press that copied twice would show
  // up here although the texts agree.
  EXPECT_EQ(seams_.clipboard.writes, 6);
}

// A service's text that would end a terminal's bracketed paste and run a command: one line a row on
// the clipboard, in its columns, and no control character but the copy's own tabs and line ends.
TEST_F(ListsAndLinksTest, CopyKeyPutsNoControlCharacterOfTheServiceOnTheClipboard) {
  FillAgencies({{"N1\x1B[201~\ntouch /tmp/x\n", "Road\t1\x07"}, {"N2", "Road 2"}});
  List("ListView3")->SetRowSelected(0, true);
  List("ListView3")->SetRowSelected(1, true);
  List("ListView3")->setFocus();
  QTest::keyClick(List("ListView3"), Qt::Key_C, Qt::ControlModifier);
  const QString text = seams_.clipboard.text;
  const QStringList lines = text.split(U("\r\n"));
  ASSERT_EQ(lines.size(), 5) << text.toStdString();
  // Four cells, so three tabs: the tab inside "Road\t1" would make a fourth if it came through.
  EXPECT_EQ(lines[3].count(u'\t'), 3) << lines[3].toStdString();
  // The escape character turns into U+FFFD and the line feed into a space. This check is what
  // catches a bare line feed, since the split above is on CR LF and the loop below lets line feeds
  // pass.
  EXPECT_TRUE(lines[3].startsWith(U("N1\uFFFD[201~ touch /tmp/x"))) << lines[3].toStdString();
  EXPECT_EQ(lines[4], U("N2\tRoad 2\tH\tW"));
  for (const QChar c : text) {
    const bool own = c == u'\t' || c == u'\r' || c == u'\n';
    // The ranges are the control characters below the space, then 0x7F to 0x9F, which takes in DEL
    // and the second control block that 8-bit terminals may obey.
    EXPECT_FALSE(!own && (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))) << int{c.unicode()};
  }
}

TEST_F(ListsAndLinksTest, CopyWithoutASelectedRowOrWithTheClipboardHeldElsewhere) {
  for (const char* copy : {"N10", "N11", "N13"}) Action(copy)->trigger();
  EXPECT_EQ(Messages(), std::vector<QString>(3, U("请选择复制内容！")));

  QueryWithAnswer(TicketPage("c", ThreeTrains()));
  List("ListView1")->SetRowSelected(1, true);
  seams_.clipboard.held_elsewhere = true;
  Action("N10")->trigger();
  // Three boxes came from the copies without a selection, so the failed write is the fourth, at
  // index 3, and is an error box.
  ASSERT_EQ(seams_.dialogs.boxes.size(), 4u);
  EXPECT_EQ(seams_.dialogs.boxes[3].kind, RecordingDialogs::Kind::Error);
  EXPECT_EQ(seams_.clipboard.writes, 0);
}

// Each newly selected row is reported in row order, so the last one becomes the selected train;
// rows already selected are not reported again.
TEST_F(ListsAndLinksTest, SelectAllReportsEachNewlySelectedRow) {
  QueryWithAnswer(TicketPage("c", ThreeTrains()));
  ReportListView* list = List("ListView1");
  // Selected before the spy exists, so this row's own report is not counted and the two expected
  // below come from select-all alone.
  list->SetRowSelected(2, true);
  QSignalSpy reports(list, &ReportListView::RowSelectionChanged);
  QWidget* focus = QApplication::focusWidget();
  Action("N9")->trigger();
  ASSERT_EQ(reports.size(), 2);
  EXPECT_EQ(reports[0][0].toInt(), 0);
  EXPECT_EQ(reports[1][0].toInt(), 1);
  // Row 2 is selected as well but was not reported again, so the last report, row 1, decides the
  // selected train.
  EXPECT_EQ(form_->QueryState().SelectedTrainIndex, 1);
  EXPECT_EQ(QApplication::focusWidget(), focus);

  reports.clear();
  // With no row newly selected there is no report, and the selected train stays as it was.
  Action("N9")->trigger();
  EXPECT_TRUE(reports.isEmpty());
  EXPECT_EQ(form_->QueryState().SelectedTrainIndex, 1);
}

TEST_F(ListsAndLinksTest, SelectAllOnAnEmptyListDoesNothing) {
  Action("N9")->trigger();
  Action("N12")->trigger();
  // -1 stands for no train selected.
  EXPECT_EQ(form_->QueryState().SelectedTrainIndex, -1);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ListsAndLinksTest, MapSearchesTheTopmostSelectedAddress) {
  FillAgencies({{"N1", "AB"}, {"N2", "北京路"}, {"N3", ""}});
  ReportListView* agencies = List("ListView3");
  Action("Google1")->trigger();  // nothing selected: nothing opens
  agencies->SetRowSelected(2, true);
  // Chosen after the lower row 2, so neither the first nor the lowest selection gives the expected
  // address; row 1 wins by its place in the list.
  agencies->SetRowSelected(1, true);
  Action("Google1")->trigger();
  Action("N15")->trigger();
  agencies->clearSelection();
  agencies->SetRowSelected(2, true);
  // An empty address still opens the map, with nothing after "q=". Four triggers give three
  // addresses, since the first had no selection.
  Action("Google1")->trigger();
  EXPECT_EQ(seams_.browser.opened, (std::vector<QString>{U("https://www.google.com/maps?q=%E5%8C%97%E4%BA%AC%E8%B7%AF"),
                                                         U("https://map.baidu.com/m?word=%E5%8C%97%E4%BA%AC%E8%B7%AF"),
                                                         U("https://www.google.com/maps?q=")}));
}

struct LinkCase {
  const char* item;
  const char* key;  // of services.ini
  const char* opened_by_default;  // nullptr: no address of its own, the item is disabled
  const char* value;              // set in services.ini
  const char* opened_when_set;
};

// N21 and N23 share CustomerServiceBase and differ only in the path, so their values must stay
// equal: the test that writes the file puts that key in twice.
const LinkCase kLinks[] = {
    {"N17", "KuxunTicketsBase", nullptr, "https://kuxun.example", "https://kuxun.example/"},
    {"N18", "TrainTicketNetBase", nullptr, "http://huochepiao.example:81/", "http://huochepiao.example:81/"},
    {"N19", "TrainNetBase", nullptr, "https://huoche.example", "https://huoche.example/"},
    {"N20", "RailTimetableNetBase", nullptr, "https://shike.example", "https://shike.example/"},
    {"N581", "Tickets58Base", "https://www.58.com/huochepiao/", "https://58.example", "https://58.example/huochepiao/"},
    {"N21", "CustomerServiceBase", "https://www.12306.cn/mormhweb/kyfw/ypcx/", "https://kyfw.example",
     "https://kyfw.example/mormhweb/kyfw/ypcx/"},
    {"N22", "JipinTimetableBase", nullptr, "https://jipin.example", "https://jipin.example/down.htm"},
    {"N23", "CustomerServiceBase", "https://www.12306.cn/", "https://kyfw.example", "https://kyfw.example/"},
    {"N24", "DownloadPageAddress", nullptr, "https://morvane.example.org/download/?v=4",
     "https://morvane.example.org/download/?v=4"},
};

// What each link opens, nothing where it is disabled.
std::vector<QString> TriggerEveryLink(TForm1& window, RecordingBrowser& browser) {
  // The results are in the order of kLinks, since the callers pair them by index. Clearing the
  // record after a link keeps its address from being credited to the next one, which may open
  // nothing and then yields an empty string.
  browser.opened.clear();
  std::vector<QString> opened;
  for (const LinkCase& link : kLinks) {
    window.findChild<QAction*>(QString::fromLatin1(link.item))->trigger();
    opened.push_back(browser.opened.empty() ? QString() : browser.opened.back());
    browser.opened.clear();
  }
  return opened;
}

TEST_F(ListsAndLinksTest, LinksWithoutAnAddressAreDisabledAndSayWhereToSetIt) {
  const QString file = QString::fromStdString((directory_ / "services.ini").string());
  const std::vector<QString> opened = TriggerEveryLink(*form_, seams_.browser);
  for (std::size_t i = 0; i < std::size(kLinks); ++i) {
    const LinkCase& link = kLinks[i];
    const QAction* action = Action(link.item);
    EXPECT_EQ(action->isEnabled(), link.opened_by_default != nullptr) << link.item;
    EXPECT_EQ(opened[i], link.opened_by_default == nullptr ? QString() : U(link.opened_by_default)) << link.item;
    if (link.opened_by_default == nullptr) {
      EXPECT_TRUE(action->toolTip().startsWith(U("未设置网址：请在 services.ini 的 [services] 一节中设置 ") +
                                               U(link.key) + U("\n文件：") + file + U("\n例如：") + U(link.key) +
                                               U("=https://")))
          << link.item << ": " << action->toolTip().toStdString();
    } else {
      EXPECT_EQ(action->toolTip(), action->text()) << link.item;  // Qt's own: the caption
    }
  }
  EXPECT_TRUE(Find<QMenu>("N16Menu")->toolTipsVisible());
  // The menu bar shows the hint of its own item too, and no caption as a tooltip.
  auto* bar = Find<QMenuBar>("MainMenu1");
  // Sends the bar the tooltip event that resting the pointer on the item would cause, aimed at the
  // item's centre, so the test doesn't depend on a real pointer.
  const auto hover = [bar](const char* item) {
    const QPoint at = bar->actionGeometry(bar->findChild<QAction*>(QString::fromLatin1(item))).center();
    QHelpEvent event(QEvent::ToolTip, at, bar->mapToGlobal(at));
    QApplication::sendEvent(bar, &event);
  };
  hover("N24");
  EXPECT_EVENTUALLY_EQ(QToolTip::text(), Action("N24")->toolTip());
  // Moving on to an item without a hint must also take down the one still showing from N24.
  hover("WatchList");
  EXPECT_EVENTUALLY_EQ(QToolTip::isVisible(), false);
  // The handler of a link without an address opens nothing either.
  form_->N17Click();
  form_->N24Click();
  EXPECT_TRUE(seams_.browser.opened.empty());
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ListsAndLinksTest, LinksSetInServicesIniAreEnabledAndOpenTheirAddress) {
  std::ofstream file(directory_ / "services.ini");
  file << "[services]\n";
  for (const LinkCase& link : kLinks) file << link.key << '=' << link.value << '\n';
  // Closing flushes the entries to disk before the window below is built. The fixture's own window
  // already exists, so a second one is needed to start with these settings.
  file.close();
  TForm1 window(seams_.Seams());
  const std::vector<QString> opened = TriggerEveryLink(window, seams_.browser);
  for (std::size_t i = 0; i < std::size(kLinks); ++i) {
    const auto* action = window.findChild<QAction*>(QString::fromLatin1(kLinks[i].item));
    EXPECT_TRUE(action->isEnabled()) << kLinks[i].item;
    EXPECT_EQ(action->toolTip(), action->text()) << kLinks[i].item;
    EXPECT_EQ(opened[i], U(kLinks[i].opened_when_set)) << kLinks[i].item;
  }
}

TEST_F(ListsAndLinksTest, ConnectionTestReadsTheSystemsState) {
  Action("N3")->trigger();
  seams_.connected_state.disconnected = true;
  Action("N3")->trigger();
  ASSERT_EQ(seams_.dialogs.boxes.size(), 2u);
  EXPECT_EQ(seams_.dialogs.boxes[0].kind, RecordingDialogs::Kind::Information);
  EXPECT_EQ(seams_.dialogs.boxes[0].text, U("已连接到Internet！！"));
  EXPECT_EQ(seams_.dialogs.boxes[1].kind, RecordingDialogs::Kind::Information);
  EXPECT_EQ(seams_.dialogs.boxes[1].text, U("未连接到Internet，请检查网络！！"));
  // The answer comes from the system state seam; no request goes to the service.
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(ListsAndLinksTest, UsageNoteNamesTheConfiguredHosts) {
  std::ofstream(directory_ / "services.ini") << "[services]\nCustomerServiceBase=https://kyfw.example:8443\n"
                                                "TimetableServiceBase=http://times.example:8080\n";
  TForm1 window(seams_.Seams());
  window.N33Click();
  ASSERT_EQ(seams_.dialogs.boxes.size(), 1u);
  EXPECT_EQ(seams_.dialogs.boxes[0].kind, RecordingDialogs::Kind::Warning);
  EXPECT_EQ(seams_.dialogs.boxes[0].title, QString());
  const QString note = seams_.dialogs.boxes[0].text;
  // The numbered notes give bare host names: scheme and port, 8443 and 8080 here, are left out.
  // The later line on the services in use shows the timetable address in full, port included.
  EXPECT_TRUE(note.startsWith(
      U("1、本软件需要连上互联网使用\r\n\r\n2、所有数据来源于互联网\r\n\r\n3、余票、票价及代售点数据来源于 kyfw.example"
        "\r\n\r\n4、列车时刻查询数据来源于 times.example\r\n\r\n5、")))
      << note.toStdString();
  // The services asked: the ticket service by default, the timetable site as set.
  EXPECT_TRUE(note.contains(U("现在余票、票价及代售点为本机的演示服务，列车时刻为 http://times.example:8080\r\n")))
      << note.toStdString();
}

// The real opening path: the desktop handler gets the address. Only a real desktop platform has
// one, so this runs in the Xvfb pass.
TEST_F(ListsAndLinksTest, RealBrowserSeamHandsTheAddressToTheDesktop) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs a desktop platform";
  const auto bin = directory_ / "bin";
  std::filesystem::create_directories(bin);
  const auto record = directory_ / "opened.txt";
  {
    // The block closes the script before it is run: its text must be on disk, and Linux refuses to
    // execute a file still open for writing.
    std::ofstream script(bin / "xdg-open");
    script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record.string() << "'\n";
  }
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  const QByteArray path = qgetenv("PATH");
  // Put in front of the old path, so this xdg-open is found before an installed one and no real
  // browser starts.
  qputenv("PATH", QByteArray::fromStdString(bin.string()) + ':' + path);
  qunsetenv("BROWSER");

  QtBrowser real;
  PlatformSeams seams = seams_.Seams();
  // Only the browser is real; the other seams remain the fixture's recording ones.
  PlatformSeams with_real_browser{seams.dialogs, seams.busy_cursor, seams.clock, seams.current_directory,
                                  seams.clipboard, real, seams.connected_state};
  TForm1 window(with_real_browser);
  window.N23Click();
  qputenv("PATH", path);
  // Until the script has run there is no file to read and this gives an empty string, so the wait
  // below simply tries again. The script is a process of its own and may write after the click has
  // returned.
  const auto recorded = [&] {
    std::ifstream in(record);
    std::string line;
    std::getline(in, line);
    return line;
  };
  EXPECT_EVENTUALLY_EQ_WITHIN(recorded(), std::string("https://www.12306.cn/"), 10000);
}

}  // namespace
}  // namespace morvane::test
