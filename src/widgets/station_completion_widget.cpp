#include "widgets/station_completion_widget.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QLineEdit>
#include <QStringListModel>

#include "platform/qt_text.h"
#include "queries/station_pinyin.h"

namespace morvane {

StationCompletion::StationCompletion(QComboBox* box)
    : QCompleter(box), box_(box), offered_(new QStringListModel(this)) {
  setModel(offered_);
  // The model holds the matches already; the completer only shows them.
  setCompletionMode(QCompleter::UnfilteredPopupCompletion);
  setMaxVisibleItems(box->maxVisibleItems());
  box->setCompleter(nullptr);
  // Not the line edit's completer: that one would run the completion itself on every edit.
  setWidget(box->lineEdit());
  connect(box->lineEdit(), &QLineEdit::textEdited, this, &StationCompletion::Typed);
  connect(this, qOverload<const QString&>(&QCompleter::activated), box, [box](const QString& station) {
    const int item = box->findText(station, Qt::MatchExactly);
    if (item >= 0) box->setCurrentIndex(item);
    box->setEditText(station);
  });
}

bool StationCompletion::eventFilter(QObject* watched, QEvent* event) {
  // Tab and Shift+Tab close the drop-down and move on as they do without it; the completer
  // would only close it.
  // The event type first: popup() makes the popup on first use, whose making sends events here.
  if (event->type() == QEvent::KeyPress && watched == popup()) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      popup()->hide();
      // Moved on once the popup's closing has given the focus back to the box, as the window
      // manager may do only after this event.
      QTimer::singleShot(0, this, [this, key = key->key(), modifiers = key->modifiers()] {
        widget()->setFocus(Qt::OtherFocusReason);
        QKeyEvent move(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(widget(), &move);
      });
      return true;
    }
  }
  return QCompleter::eventFilter(watched, event);
}

QStringList StationCompletion::Offered() const { return offered_->stringList(); }

void StationCompletion::Typed(const QString& text) {
  QStringList stations;
  if (!text.trimmed().isEmpty()) {
    for (const std::string& name : StationsMatching(text.toStdString())) stations.push_back(QtTextFromUtf8(name));
  }
  offered_->setStringList(stations);
  if (stations.isEmpty()) {
    popup()->hide();
    return;
  }
  complete();
  // No station is marked until the user moves to one: Enter alone keeps what was typed.
  popup()->setCurrentIndex(QModelIndex());
}

}  // namespace morvane
