#pragma once

// The agency query box (GroupBox5): the province box ComboBox4, the city box ComboBox5, which a
// chosen province fills with its cities, the address filter Edit1 and the query button Button3.

#include <QGroupBox>
#include <QString>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace morvane {

class AgencyBoxWidget final : public QGroupBox {
  Q_OBJECT

 public:
  // The texts that stand in the boxes while nothing is chosen or typed.
  struct Prompts {
    QString province;
    QString city;
    QString filter;
  };

  AgencyBoxWidget(QWidget* parent, Prompts prompts);

  // The province box lists the provinces after its prompt, which is chosen; the filter shows its
  // prompt.
  void Reset();
  // The city box lists the chosen province's cities after its prompt, and the filter shows its
  // prompt again; nothing changes while the province box shows its prompt.
  void ShowCitiesOfChosenProvince();
  // The filter is emptied when it shows its prompt, blanks around it aside.
  void ClearFilterPrompt();

  bool ShowsCityPrompt() const;
  std::string City() const;    // working text; empty before any province was chosen
  std::string Filter() const;  // working text, as typed
  void FocusCity();

  QPushButton* QueryButton() const { return Button3; }
  std::vector<QWidget*> TabChain() const;

 signals:
  // A province chosen by the user, by mouse or keyboard, the same one again included.
  void ProvinceChosen();
  // A mouse button pressed in the filter.
  void FilterPressed();
  void QueryPressed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Prompts prompts_;
  QComboBox* ComboBox4 = nullptr;
  QComboBox* ComboBox5 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QPushButton* Button3 = nullptr;
};

}  // namespace morvane
