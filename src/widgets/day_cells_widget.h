#pragma once

// The row of day cells above the ticket list: one painted cell a day on sale, coloured by how
// many trains have seats (blue many, yellow a few, red none, grey not asked or failed: colours a
// colour-blind eye tells apart by lightness too) with that number in it, the day the list shows
// framed, and a small legend at the end. A click, or the arrow keys and Enter, choose a day.

#include <QAbstractButton>
#include <QWidget>
#include <vector>

#include "lists/day_cells.h"

namespace morvane {

// One day: its caption over its number, drawn in its level's colours.
class DayCellButton final : public QAbstractButton {
  Q_OBJECT

 public:
  explicit DayCellButton(QWidget* parent);

  // first_in_row: the row's first cell, whose caption always names the month.
  void SetDay(const DayCell& cell, const std::vector<std::size_t>& classes, bool shown, bool first_in_row);
  // The caption's form, one for the whole row: the widest that fits every cell.
  void SetCaptionForm(DayCaptionForm form);
  // The width the caption needs in a form.
  int CaptionWidth(DayCaptionForm form) const;
  DaySeatLevel Level() const { return level_; }
  bool Marked() const { return marked_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // Left or right arrow (-1, +1), Home or End (a large step either way).
  void StepRequested(int step);
  void Focused();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  QFont CaptionFont(DayCaptionForm form) const;
  QString Caption(DayCaptionForm form) const;

  CivilDate date_;
  bool first_in_row_ = true;
  DayCaptionForm form_ = DayCaptionForm::kFull;
  QString number_;
  DaySeatLevel level_ = DaySeatLevel::kUnknown;
  bool failed_ = false;
  bool marked_ = false;
};

// The colours of a level: the cell's fill and its text.
struct DayCellColours {
  QColor Fill;
  QColor Text;
};
DayCellColours ColoursOf(DaySeatLevel level);

class DayCellsWidget final : public QWidget {
  Q_OBJECT

 public:
  explicit DayCellsWidget(QWidget* parent);

  // The route's cells as they stand, the shown day framed; the window shows the strip once it
  // holds a route.
  void ShowCells(const RouteDayCells& cells);
  int CellCount() const { return static_cast<int>(cells_.size()); }
  DayCellButton* Cell(int index) const { return cells_[static_cast<std::size_t>(index)]; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void DayChosen(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;  // the legend
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Arrange();
  void MakeCurrent(int index);
  QRect LegendRect() const;

  std::vector<DayCellButton*> cells_;
  int current_ = 0;
};

}  // namespace morvane
