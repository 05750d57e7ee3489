#pragma once

// The query bar (GroupBox1): the day box ComboBox1, the station boxes ComboBox2 and ComboBox3
// with their completion, the query button Button1 and the close button Button2, on Panel2, which
// stays centred in the box as the box changes size.

#include <QGroupBox>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace morvane {

class QueryBarWidget final : public QGroupBox {
  Q_OBJECT

 public:
  explicit QueryBarWidget(QWidget* parent);

  // The day box: its prompt, then the days (working text); the prompt is chosen.
  void SetDays(const QString& prompt, const std::vector<std::string>& days);
  // Both station boxes offer these names, with none chosen and nothing typed.
  void SetStationNames(const QStringList& names);

  int DayItem() const;  // 0 for the prompt
  void SetDayItem(int item);
  QString DayText() const;  // as the day box shows it
  // A station box's text without line breaks and the other control characters but the tab.
  QString FromStation() const;
  QString ToStation() const;
  void SetStations(const QString& from, const QString& to);

  void FocusDay();
  void FocusFrom();
  void FocusTo();

  QPushButton* QueryButton() const { return Button1; }
  QPushButton* CloseButton() const { return Button2; }
  // The bar's controls in the order the Tab key visits them.
  std::vector<QWidget*> TabChain() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* Panel2 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QComboBox* ComboBox3 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
};

}  // namespace morvane
