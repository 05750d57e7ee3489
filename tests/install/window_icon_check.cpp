// The program's window icon, compiled in from data/morvane.qrc, loads and draws; it does not
// when Qt's SVG plugins (libqt6svg6) are missing at run time.
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <cstdio>

int main(int argc, char* argv[]) {
  QGuiApplication application(argc, argv);
  const QIcon icon(QStringLiteral(":/icons/morvane.svg"));
  if (icon.isNull()) {
    std::fputs("the window icon is null\n", stderr);
    return 1;
  }
  for (const int size : {16, 32, 256}) {
    const QImage image = icon.pixmap(size, size).toImage();
    if (image.width() != size || image.height() != size) {
      std::fprintf(stderr, "the %d px icon is %dx%d: are Qt's SVG plugins installed?\n", size,
                   image.width(), image.height());
      return 1;
    }
    // The rounded square fills the middle; its corners stay transparent.
    if (qAlpha(image.pixel(size / 2, size / 2)) != 255 || qAlpha(image.pixel(0, 0)) != 0) {
      std::fprintf(stderr, "the %d px icon is not drawn as a rounded square\n", size);
      return 1;
    }
  }
  return 0;
}
