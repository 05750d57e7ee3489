#include "widgets/station_completion_widget.h"

#include <QAbstractItemView>
#include <QComboBox>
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
