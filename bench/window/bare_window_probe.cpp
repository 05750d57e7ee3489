// The baseline of the start-up probe: a plain Qt main window of the same size with a menu bar and
// a 16-column table, nothing else.

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStandardItemModel>
#include <QTableView>

#include "startup_probe.h"

int main(int argc, char* argv[]) {
  const double main_entered = morvane::bench::Now(CLOCK_REALTIME);
  QApplication application(argc, argv);

  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Bare"));
  for (const char* title : {"File", "Sites", "Timetable", "Download"}) {
    QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(title));
    for (int item = 0; item < 4; ++item) menu->addAction(QStringLiteral("Item %1").arg(item));
  }
  auto* table = new QTableView(&window);
  table->setModel(new QStandardItemModel(0, 16, table));
  window.setCentralWidget(table);
  window.resize(800, 600);

  morvane::bench::FirstExposeProbe probe("bare", main_entered);
  probe.Watch(window);
  window.show();
  return QApplication::exec();
}
