/*
 * Builds the query bar's day box, two editable station boxes and two buttons on one panel of fixed
 * size, and gives the window access to their contents. The window fills the lists with SetDays and
 * SetStationNames and reads the choice back through the getters. Filling the station names empties
 * both station boxes, so SetStations has to come after it.
 */
#include "widgets/query_bar_widget.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "lists/main_window_layout.h"
#include "platform/qt_text.h"
#include "widgets/design_controls.h"
#include "widgets/station_completion_widget.h"

namespace morvane {

namespace {

// Applied when a station is read, so the box itself keeps what was typed. A text of "A", a line
// feed and "B" comes back as "AB".
QString WithoutControls(QString text) {
  // A pasted line break would otherwise reach the settings file as a line of its own. A tab stays:
  // it is a blank like the space, trimmed where blanks are.
  text.removeIf([](QChar c) { return c.category() == QChar::Other_Control && c != u'\t'; });
  return text;
}

}  // namespace

QueryBarWidget::QueryBarWidget(QWidget* parent) : QGroupBox(parent) {
  Panel2 = Named(new QWidget(this), "Panel2");
  // This position holds only until resizeEvent centres the panel; the controls below are placed
  // relative to it and move along.
  Panel2->setGeometry(8, 8, 761, 41);
  Label3 = FixedLabel(Panel2, "Label3", "日期(&D)", {3, 15, 40, 13});
  ComboBox1 = DesignCombo(Panel2, "ComboBox1", false, {47, 12, 145, 21});
  Label1 = FixedLabel(Panel2, "Label1", "发站(&F)", {203, 15, 40, 13});
  ComboBox2 = DesignCombo(Panel2, "ComboBox2", true, {247, 12, 129, 21});
  Label2 = FixedLabel(Panel2, "Label2", "到站(&T)", {387, 15, 40, 13});
  ComboBox3 = DesignCombo(Panel2, "ComboBox3", true, {431, 12, 129, 21});
  for (QComboBox* station : {ComboBox2, ComboBox3})
    Named(new StationCompletion(station), "StationCompletion");
  Button1 = DesignButton(Panel2, "Button1", "查询", {583, 8, 75, 25});
  Button2 = DesignButton(Panel2, "Button2", "关闭", {678, 8, 75, 25});
  Button1->setDefault(true);
}

void QueryBarWidget::SetDays(const QString& prompt, const std::vector<std::string>& days) {
  ComboBox1->clear();
  // The prompt takes item 0, so days[n] is item n + 1 and DayItem() returns 0 while no day is
  // chosen.
  ComboBox1->addItem(prompt);
  for (const std::string& day : days) ComboBox1->addItem(QtText(day));
  ComboBox1->setCurrentIndex(0);
}

void QueryBarWidget::SetStationNames(const QStringList& names) {
  for (QComboBox* box : {ComboBox2, ComboBox3}) {
    box->clear();
    box->addItems(names);
    // Adding items to an empty combo box selects the first one, which would look like a station
    // the user had chosen.
    box->setCurrentIndex(-1);
    box->clearEditText();
  }
}

int QueryBarWidget::DayItem() const { return ComboBox1->currentIndex(); }

void QueryBarWidget::SetDayItem(int item) { ComboBox1->setCurrentIndex(item); }

QString QueryBarWidget::DayText() const { return ComboBox1->currentText(); }

QString QueryBarWidget::FromStation() const { return WithoutControls(ComboBox2->currentText()); }

QString QueryBarWidget::ToStation() const { return WithoutControls(ComboBox3->currentText()); }

void QueryBarWidget::SetStations(const QString& from, const QString& to) {
  // Sets the text alone: the name need not be in the list, and the selected item is left as it
  // was.
  ComboBox2->setEditText(from);
  ComboBox3->setEditText(to);
}

void QueryBarWidget::FocusDay() { ComboBox1->setFocus(); }

void QueryBarWidget::FocusFrom() { ComboBox2->setFocus(); }

void QueryBarWidget::FocusTo() { ComboBox3->setFocus(); }

std::vector<QWidget*> QueryBarWidget::TabChain() const {
  return {ComboBox1, ComboBox2, ComboBox3, Button1, Button2};
}

void QueryBarWidget::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  Panel2->move(CentredOffset(width(), Panel2->width()), CentredOffset(height(), Panel2->height()));
}

}  // namespace morvane
