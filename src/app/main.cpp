#include <QApplication>

#include "app/main_window.h"
#include "platform/qt_application.h"
#include "platform/qt_seams.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  morvane::SetUpApplication();

  morvane::QtSeams seams;
  morvane::TForm1 window(seams.Seams());
  window.show();
  return QApplication::exec();
}
