// The program's window icon, compiled in from data/morvane.qrc: every size it is drawn in is
// there, at its own size, and shows the rounded square (opaque middle, transparent corners).
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <cstdio>

#include "platform/qt_application.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  morvane::SetUpApplication();
  const QIcon icon = QApplication::windowIcon();
  if (icon.isNull()) {
    std::fputs("the window icon is null: are the PNGs in data/morvane.qrc?\n", stderr);
    return 1;
  }
  const QList<QSize> expected{{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}};
  if (icon.availableSizes() != expected) {
    std::fprintf(stderr, "the icon has %lld sizes, not the five of data/morvane.qrc\n",
                 static_cast<long long>(icon.availableSizes().size()));
    return 1;
  }
  for (const QSize& size : expected) {
    const QImage image = icon.pixmap(size).toImage();
    const int side = size.width();
    if (image.size() != size) {
      std::fprintf(stderr, "the %d px icon is %dx%d\n", side, image.width(), image.height());
      return 1;
    }
    if (qAlpha(image.pixel(side / 2, side / 2)) != 255 || qAlpha(image.pixel(0, 0)) != 0) {
      std::fprintf(stderr, "the %d px icon is not drawn as a rounded square\n", side);
      return 1;
    }
  }
  return 0;
}
