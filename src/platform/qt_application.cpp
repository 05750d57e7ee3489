#include "platform/qt_application.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <algorithm>
#include <map>
#include <utility>

#include "platform/qt_text.h"

namespace morvane {

namespace {

// The icon's PNGs are read when a size is first asked for, not when the icon is made: Qt's own
// engine decodes every file at once, about a millisecond of start-up that the offscreen and
// Wayland platforms never use (Wayland takes the icon from the desktop entry), and that X11
// pays when it hands the sizes to the window manager.
class ProgramIconEngine final : public QIconEngine {
 public:
  explicit ProgramIconEngine(QList<int> sides) : sides_(std::move(sides)) {}

  QIconEngine* clone() const override { return new ProgramIconEngine(*this); }
  QString key() const override { return Text("morvane-program-icon"); }
  bool isNull() override { return sides_.isEmpty(); }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (const int side : sides_) sizes.push_back(QSize(side, side));
    return sizes;
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = SideFor(size);
    return QSize(side, side).scaled(size, Qt::KeepAspectRatio).boundedTo(QSize(side, side));
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
    if (sides_.isEmpty() || size.isEmpty()) return {};
    const int side = SideFor(size);
    QPixmap& kept = loaded_[side];
    if (kept.isNull()) kept.load(FileOf(side));
    const QSize wanted = actualSize(size, QIcon::Normal, QIcon::Off);
    return kept.size() == wanted ? kept : kept.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
  }

  static QString FileOf(int side) { return Text(":/icons/morvane-%1.png").arg(side); }

 private:
  // The smallest rendering at least as large as asked, else the largest.
  int SideFor(const QSize& size) const {
    const int asked = std::max(size.width(), size.height());
    for (const int side : sides_) {
      if (side >= asked) return side;
    }
    return sides_.isEmpty() ? 0 : sides_.back();
  }

  QList<int> sides_;  // ascending
  std::map<int, QPixmap> loaded_;
};

}  // namespace

QIcon ProgramIcon() {
  // Fixed sizes in PNG rather than the SVG itself: Qt reads PNG without a plugin, where the SVG
  // would load Qt's SVG libraries at every start (about 0.2 MB of resident memory, 0.4 MB on X11
  // where every size is drawn for the window manager).
  QList<int> sides;
  for (const int side : {16, 32, 48, 64, 128}) {
    if (QFile::exists(ProgramIconEngine::FileOf(side))) sides.push_back(side);
  }
  if (sides.isEmpty()) return {};
  return QIcon(new ProgramIconEngine(std::move(sides)));
}

QFont DesignFont() {
  QFont font;
  // WenQuanYi Micro Hei holds Latin and Chinese in one face, with figures narrow enough that a
  // time like 23:59 fits the ticket list's narrowest columns; the others stand in where it is
  // missing.
  font.setFamilies({Text("WenQuanYi Micro Hei"), Text("Noto Sans CJK SC"),
                    Text("Droid Sans Fallback")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

void SetUpApplication() {
  // The display name defaults to this; it titles the general error report.
  QApplication::setApplicationName(Text("Morvane"));
  QApplication::setWindowIcon(ProgramIcon());
  // Menus and message boxes too, not only the windows that set it themselves.
  QApplication::setFont(DesignFont());
  // Wayland compositors take the icon from the desktop entry this names.
  QApplication::setDesktopFileName(Text("org.morvane.Morvane"));
}

}  // namespace morvane
