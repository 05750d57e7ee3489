// The baseline of the start-up probe: a plain Qt main window of the same size with a menu bar and
// a 16-column table, nothing else. With "--chinese" its menu titles and column captions are the
// program's own Chinese texts, which separates the cost of laying out CJK text (fonts, shaping)
// from the program's own start-up work.

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStandardItemModel>
#include <QTableView>

#include <string_view>

#include "startup_probe.h"

int main(int argc, char* argv[]) {
  const double main_entered = morvane::bench::Now(CLOCK_REALTIME);
  QApplication application(argc, argv);

  const bool chinese = argc > 1 && std::string_view(argv[1]) == "--chinese";
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Bare"));
  const char* const latin_titles[] = {"File", "Sites", "Timetable", "Download"};
  const char* const chinese_titles[] = {"文件", "列车查询网站", "列车时刻查询", "下载最新版本"};
  for (const char* title : chinese ? chinese_titles : latin_titles) {
    QMenu* menu = window.menuBar()->addMenu(QString::fromUtf8(title));
    for (int item = 0; item < 4; ++item) menu->addAction(QStringLiteral("Item %1").arg(item));
  }
  auto* table = new QTableView(&window);
  auto* model = new QStandardItemModel(0, 16, table);
  if (chinese) {
    const char* const captions[] = {"车次", "发站",   "到站",   "发时",     "到时", "历时", "硬座", "软座",
                                    "硬卧", "软卧",   "特等座", "一等座",   "二等座", "高级软卧", "无座", ""};
    int column = 0;
    for (const char* caption : captions) model->setHeaderData(column++, Qt::Horizontal, QString::fromUtf8(caption));
  }
  table->setModel(model);
  window.setCentralWidget(table);
  window.resize(800, 600);

  morvane::bench::FirstExposeProbe probe(chinese ? "bare_chinese" : "bare", main_entered);
  probe.Watch(window);
  window.show();
  return QApplication::exec();
}
