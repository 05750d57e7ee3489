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

bool StationCompletion::TakeTypedStation() {
  const auto station = StationTakenAsTyped(box_->lineEdit()->text().toStdString());
  if (!station) return false;
  const QString name = QtTextFromUtf8(*station);
  const int item = box_->findText(name, Qt::MatchExactly);
  if (item >= 0) box_->setCurrentIndex(item);
  box_->setEditText(name);
  return true;
}

bool StationCompletion::eventFilter(QObject* watched, QEvent* event) {
  // The event type first: popup() makes the popup on first use, whose making sends events here.
  if (event->type() != QEvent::KeyPress) return QCompleter::eventFilter(watched, event);
  const auto* key = static_cast<const QKeyEvent*>(event);
  const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  if (watched == popup()) {
    // Enter or Tab on a station the user moved to takes that one, as the completer does.
    if ((tab || enter) && !popup()->currentIndex().isValid()) TakeTypedStation();
    if (enter && !popup()->currentIndex().isValid()) {
      popup()->hide();
      return true;
    }
    // Tab and Shift+Tab close the drop-down and move on as they do without it; the completer
    // would only close it.
    if (tab) {
      if (popup()->currentIndex().isValid()) emit activated(popup()->currentIndex().data().toString());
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
  } else if (watched == widget() && (tab || enter)) {
    // The drop-down closed already (Esc): the keys still take a station the text names alone.
    TakeTypedStation();
  }
  return QCompleter::eventFilter(watched, event);
}

QStringList StationCompletion::Offered() const { return offered_->stringList(); }

void StationCompletion::Typed(const QString& text) {
  QStringList stations;
  if (!text.trimmed().isEmpty()) {
      for (const std::string& name : StationsByMatch(text.toStdString())) stations.push_back(QtTextFromUtf8(name));
  }
  offered_->setStringList(stations);
  if (stations.isEmpty()) {
    popup()->hide();
    return;
  }
  complete();
  // No station is marked until the user moves to one: Enter alone takes a station only where the
  // text names one alone.
  popup()->setCurrentIndex(QModelIndex());
}

}  // namespace morvane
