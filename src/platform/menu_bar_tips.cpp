#include "platform/menu_bar_tips.h"

#include <QAction>
#include <QHelpEvent>
#include <QMenuBar>
#include <QToolTip>

namespace morvane {

namespace {

class MenuBarTips final : public QObject {
 public:
  explicit MenuBarTips(QMenuBar& bar) : QObject(&bar), bar_(bar) { bar.installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &bar_ || event->type() != QEvent::ToolTip) return false;
    const auto* help = static_cast<QHelpEvent*>(event);
    const QAction* item = bar_.actionAt(help->pos());
    // Without a tooltip of its own an item's tooltip is its caption, which the bar shows already.
    if (item == nullptr || item->menu() != nullptr || item->toolTip() == QString(item->text()).remove(u'&')) {
      QToolTip::hideText();
      return false;
    }
    QToolTip::showText(help->globalPos(), item->toolTip(), &bar_, bar_.actionGeometry(const_cast<QAction*>(item)));
    return true;
  }

 private:
  QMenuBar& bar_;
};

}  // namespace

void ShowItemToolTips(QMenuBar& bar) { new MenuBarTips(bar); }

}  // namespace morvane
