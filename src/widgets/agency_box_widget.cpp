/*
 * Lets the user pick a province, then one of its cities, and type an address filter, and hands out
 * the choices as working text. User actions leave the box only as signals; filling the city box or
 * clearing the filter prompt is left to whoever listens and calls back. The fields start empty, so
 * Reset has to run before the province box offers anything.
 */
#include "widgets/agency_box_widget.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

#include "platform/qt_text.h"
#include "queries/agency_query.h"
#include "queries/province_table.h"
#include "widgets/design_controls.h"

namespace morvane {

AgencyBoxWidget::AgencyBoxWidget(QWidget* parent, Prompts prompts)
    : QGroupBox(Text("代售点查询"), parent), prompts_(std::move(prompts)) {
  ComboBox4 = DesignCombo(this, "ComboBox4", false, {8, 20, 153, 21});
  ComboBox5 = DesignCombo(this, "ComboBox5", false, {8, 54, 153, 21});
  Edit1 = Named(new QLineEdit(this), "Edit1");
  Edit1->setGeometry(8, 88, 153, 21);
  Button3 = DesignButton(this, "Button3", "查询", {46, 120, 75, 25});

  // activated, not an index change: a programmatic change of the province fills nothing.
  connect(ComboBox4, &QComboBox::activated, this, &AgencyBoxWidget::ProvinceChosen);
  connect(Button3, &QPushButton::clicked, this, &AgencyBoxWidget::QueryPressed);
  Edit1->installEventFilter(this);
}

void AgencyBoxWidget::Reset() {
  Edit1->setText(prompts_.filter);
  ComboBox4->clear();
  ComboBox4->addItem(prompts_.province);
  // The prompt holds index 0, so entry n of the table stands at n + 1; index 3 later asks
  // CitiesOfProvince for entry 2. The city box keeps its former content here.
  for (const ProvinceRow& row : ProvinceTable()) ComboBox4->addItem(QtText(row.Province));
  ComboBox4->setCurrentIndex(0);
}

void AgencyBoxWidget::ShowCitiesOfChosenProvince() {
  const int province = ComboBox4->currentIndex();
  if (province <= 0) return;
  Edit1->setText(prompts_.filter);
  ComboBox5->clear();
  ComboBox5->addItem(prompts_.city);
  for (const std::string& city : CitiesOfProvince(static_cast<std::size_t>(province - 1))) {
    ComboBox5->addItem(QtText(city));
  }
  ComboBox5->setCurrentIndex(0);
}

void AgencyBoxWidget::ClearFilterPrompt() {
  if (TrimBlanks(WorkTextOf(Edit1->text())) == WorkTextOf(prompts_.filter)) Edit1->clear();
}

// False also for a city box not filled yet, whose index is -1.
bool AgencyBoxWidget::ShowsCityPrompt() const { return ComboBox5->currentIndex() == 0; }

std::string AgencyBoxWidget::City() const { return WorkTextOf(ComboBox5->currentText()); }

std::string AgencyBoxWidget::Filter() const { return WorkTextOf(Edit1->text()); }

void AgencyBoxWidget::FocusCity() { ComboBox5->setFocus(); }

std::vector<QWidget*> AgencyBoxWidget::TabChain() const { return {ComboBox4, ComboBox5, Edit1, Button3}; }

bool AgencyBoxWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Edit1 &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
    emit FilterPressed();
  }
  // The press still reaches the edit field, after the listeners of FilterPressed have run.
  return QGroupBox::eventFilter(watched, event);
}

}  // namespace morvane
