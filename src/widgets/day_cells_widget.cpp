/*
 * Paints a row of day cells with a legend at its end and turns clicks and keys into the choice of
 * a day. ShowCells hands the cells their days through SetDay and then calls Arrange, which settles
 * one width and one caption form for the row; painting uses the state these leave behind. A cell
 * knows nothing of its neighbours: it emits StepRequested or Focused, and the row moves its
 * current cell, the one that Tab reaches. The cells are created once, in the constructor, and
 * afterwards only filled, shown or hidden.
 */
#include "widgets/day_cells_widget.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

#include "platform/qt_text.h"

namespace morvane {

namespace {

constexpr int kSpacing = 2;
constexpr int kPadding = 3;  // inside a cell, around its two lines
constexpr int kLegendSwatch = 9;

QFont NumberFont(const QFont& base) {
  QFont font = base;
  font.setBold(true);
  // A font sized in points reports a pixel size of -1, so the number grows in whichever unit the
  // base font uses.
  if (font.pixelSize() > 0) font.setPixelSize(font.pixelSize() + 2);
  else font.setPointSizeF(font.pointSizeF() + 1.5);
  return font;
}

struct LegendEntry {
  DaySeatLevel level;
  const char* label;
};
// The order is the place in the legend's grid of two columns: entries 0 and 1 fill the upper row,
// 2 and 3 the lower. paintEvent walks exactly four entries, so a fifth needs changes there and in
// LegendWidth.
constexpr LegendEntry kLegend[] = {{DaySeatLevel::kMany, "多"},
                                   {DaySeatLevel::kFew, "少"},
                                   {DaySeatLevel::kNone, "无"},
                                   {DaySeatLevel::kUnknown, "未"}};

int LegendWidth(const QFontMetrics& metrics) {
  int label = 0;
  for (const LegendEntry& entry : kLegend) label = std::max(label, metrics.horizontalAdvance(Text(entry.label)));
  // Two columns of swatch, gap and widest label, plus spacing. With a label 12 wide this is 2 * (9
  // + 2 + 12) + 3 * 2 + 2 = 54, from which paintEvent takes columns of (54 - 2) / 2 = 26.
  return 2 * (kLegendSwatch + 2 + label) + 3 * kSpacing + 2;
}

}  // namespace

// Okabe and Ito's palette: blue, yellow and vermilion differ in lightness as well as hue, so the
// three stay apart for every kind of colour blindness; grey with a dashed edge for the rest.
DayCellColours ColoursOf(DaySeatLevel level) {
  switch (level) {
    case DaySeatLevel::kMany:
      return {QColor(0x00, 0x72, 0xB2), QColor(Qt::white)};
    case DaySeatLevel::kFew:
      return {QColor(0xF0, 0xE4, 0x42), QColor(Qt::black)};
    case DaySeatLevel::kNone:
      return {QColor(0xD5, 0x5E, 0x00), QColor(Qt::white)};
    // Shares the grey below with a value that matches no case.
    case DaySeatLevel::kUnknown:
      break;
  }
  return {QColor(0xE4, 0xE4, 0xE4), QColor(0x40, 0x40, 0x40)};
}

DayCellButton::DayCellButton(QWidget* parent) : QAbstractButton(parent) {
  // MakeCurrent raises this to StrongFocus for the row's current cell.
  setFocusPolicy(Qt::ClickFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DayCellButton::SetDay(const DayCell& cell, const std::vector<std::size_t>& classes, bool shown,
                           bool first_in_row) {
  // The date and first_in_row_ come before setText below, because Caption reads them; number_
  // likewise.
  date_ = cell.Date;
  first_in_row_ = first_in_row;
  number_ = QtTextFromUtf8(DayCellNumber(cell));
  // The count matters only for an answered day. A failed day gets the same grey level as one not
  // asked, and failed_ keeps the two apart when the edge is drawn.
  level_ = cell.State == DayCellState::kAnswered ? SeatLevelOf(cell.Count) : DaySeatLevel::kUnknown;
  failed_ = cell.State == DayCellState::kFailed;
  marked_ = shown;
  // A screen reader says what the picture shows: the day, its number, and the tooltip's detail.
  QString name = QtTextFromUtf8(DayCellName(cell));
  if (shown) name += Text("（列表中显示的日期）");
  const QString detail = QtTextFromUtf8(DayCellTooltip(cell, classes));
  // This text is not painted: paintEvent draws the caption and number itself, in the form the row
  // has chosen. The button's text stays in the full form however narrow the cell is.
  setText(Caption(DayCaptionForm::kFull) + u' ' + number_);
  setAccessibleName(name);
  setAccessibleDescription(detail);
  setToolTip(detail);
  update();
}

void DayCellButton::SetCaptionForm(DayCaptionForm form) {
  // Arrange calls this on every resize, so an unchanged form must not cost a repaint.
  if (form_ == form) return;
  form_ = form;
  update();
}

QFont DayCellButton::CaptionFont(DayCaptionForm form) const {
  QFont smaller = font();
  if (form == DayCaptionForm::kFull || form == DayCaptionForm::kShortWeekday) return smaller;
  // The forms other than the two handled above are set slightly smaller, which helps them fit a
  // narrow cell. CaptionWidth measures with this same font, so the fit test agrees with what is
  // painted.
  if (smaller.pixelSize() > 0) smaller.setPixelSize(smaller.pixelSize() - 1);
  else smaller.setPointSizeF(smaller.pointSizeF() - 0.75);
  return smaller;
}

QString DayCellButton::Caption(DayCaptionForm form) const {
  return QtTextFromUtf8(DayCellCaption(date_, form, first_in_row_));
}

int DayCellButton::CaptionWidth(DayCaptionForm form) const {
  return QFontMetrics(CaptionFont(form)).horizontalAdvance(Caption(form)) + 2 * kPadding;
}

QSize DayCellButton::sizeHint() const {
  const QFontMetrics caption(font());
  const QFontMetrics number(NumberFont(font()));
  // Measured with a fixed form instead of form_, so the hint does not shift when Arrange picks
  // another caption. The "888" keeps room for a number of three digits.
  return {std::max(CaptionWidth(DayCaptionForm::kShortWeekday), number.horizontalAdvance(Text("888")) + 2 * kPadding),
          caption.height() + number.height() + 2 * kPadding};
}

QSize DayCellButton::minimumSizeHint() const {
  // Room for the number alone, without padding; the caption may be cut at this width.
  return {QFontMetrics(NumberFont(font())).horizontalAdvance(Text("888")), sizeHint().height()};
}

void DayCellButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const DayCellColours colours = ColoursOf(level_);
  const QRect whole = rect();
  painter.fillRect(whole, colours.Fill);
  // The edge: dashed for a failed day, so that it differs from one not asked without colour.
  QPen edge(failed_ ? QColor(0x60, 0x60, 0x60) : colours.Fill.darker(140));
  edge.setStyle(failed_ ? Qt::DashLine : Qt::SolidLine);
  painter.setPen(edge);
  // A pen one pixel wide draws the right and bottom lines just outside the rectangle's size, so
  // one pixel is taken off to keep them inside the widget.
  painter.drawRect(whole.adjusted(0, 0, -1, -1));
  if (marked_) {
    // Black outside, white inside: the frame shows on every fill.
    painter.setPen(QPen(Qt::black, 2));
    // A pen two pixels wide centred here fills the outermost two pixels and covers the edge drawn
    // before, dashed or not. The white line then takes the third pixel, and the focus line sits at
    // the fifth.
    painter.drawRect(whole.adjusted(1, 1, -1, -1));
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(whole.adjusted(2, 2, -3, -3));
  }

  const QFontMetrics caption_metrics(font());
  // The height comes from the full font even when the caption is drawn smaller, so the number
  // stays at the same height in every form.
  const QRect caption_rect(0, kPadding, width(), caption_metrics.height());
  // QRect's bottom() is the last row inside the rectangle. With a caption 14 high and a cell 38
  // high, the caption takes rows 3 to 16, and the number starts at 17 with 38 - 16 - 1 - 3 = 18
  // rows.
  const QRect number_rect(0, caption_rect.bottom() + 1, width(), height() - caption_rect.bottom() - 1 - kPadding);
  painter.setPen(colours.Text);
  painter.setFont(CaptionFont(form_));
  painter.drawText(caption_rect, Qt::AlignHCenter | Qt::AlignVCenter, Caption(form_));
  painter.setFont(NumberFont(font()));
  painter.drawText(number_rect, Qt::AlignHCenter | Qt::AlignVCenter, number_);

  if (hasFocus()) {
    // A dotted line in the text's colour: the style's focus frame would tint the fill.
    QPen focus(colours.Text, 1, Qt::DotLine);
    painter.setPen(focus);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(whole.adjusted(4, 4, -5, -5));
  }
}

void DayCellButton::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
      emit StepRequested(-1);
      break;
    case Qt::Key_Right:
      emit StepRequested(1);
      break;
    case Qt::Key_Home:
      // A step as long as the row reaches its end from any cell, since the receiver clamps the
      // target index.
      emit StepRequested(-kQueryDayCount);
      break;
    case Qt::Key_End:
      emit StepRequested(kQueryDayCount);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Taken here: the window would press its query button.
      click();
      break;
    default:
      QAbstractButton::keyPressEvent(event);
      // Returns before accept(), so the base class's decision to take or pass on the key stands.
      return;
  }
  event->accept();
}

void DayCellButton::focusInEvent(QFocusEvent* event) {
  QAbstractButton::focusInEvent(event);
  emit Focused();
}

DayCellsWidget::DayCellsWidget(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setToolTip(QtTextFromUtf8(DayCellsLegend()));
  for (int index = 0; index < kQueryDayCount; ++index) {
    auto* cell = new DayCellButton(this);
    cell->setObjectName(QStringLiteral("DayCell%1").arg(index));
    connect(cell, &QAbstractButton::clicked, this, [this, index] {
      MakeCurrent(index);
      emit DayChosen(index);
    });
    connect(cell, &DayCellButton::Focused, this, [this, index] { MakeCurrent(index); });
    connect(cell, &DayCellButton::StepRequested, this, [this, index](int step) {
      // From cell 2, a step of -1 gives 1, while Home gives a negative index that is clamped to 0.
      // At either end an arrow stays on the same cell.
      const int next = std::clamp(index + step, 0, CellCount() - 1);
      MakeCurrent(next);
      Cell(next)->setFocus(Qt::TabFocusReason);
    });
    cells_.push_back(cell);
  }
  // Has to follow the loop, because MakeCurrent sets the focus policy of the cells already in
  // cells_.
  MakeCurrent(0);
  hide();  // until first filled
}

void DayCellsWidget::ShowCells(const RouteDayCells& cells) {
  const std::vector<DayCell>& days = cells.Cells();
  // Walks the cells, not the days: spare cells are hidden, and days beyond the last cell are not
  // shown.
  for (std::size_t index = 0; index < cells_.size(); ++index) {
    DayCellButton* cell = cells_[index];
    if (index >= days.size()) {
      cell->hide();
      continue;
    }
    cell->SetDay(days[index], cells.Classes(), cells.Shown() == days[index].Date, index == 0);
    cell->show();
  }
  if (const auto shown = cells.Shown() ? cells.IndexOf(*cells.Shown()) : std::nullopt) {
    // The tab stop follows the shown day unless the user's focus is on the current cell; then it
    // stays there.
    if (!Cell(current_)->hasFocus()) MakeCurrent(static_cast<int>(*shown));
  }
  // New captions can have other widths, so the common form is chosen again even though the size is
  // unchanged.
  Arrange();
}

QSize DayCellsWidget::sizeHint() const {
  const QSize cell = cells_.front()->sizeHint();
  return {CellCount() * (cell.width() + kSpacing) + LegendWidth(fontMetrics()), cell.height()};
}

QSize DayCellsWidget::minimumSizeHint() const {
  const QSize cell = cells_.front()->minimumSizeHint();
  return {CellCount() * (cell.width() + kSpacing) + LegendWidth(fontMetrics()), cell.height()};
}

QRect DayCellsWidget::LegendRect() const {
  const int legend = LegendWidth(fontMetrics());
  return {width() - legend, 0, legend, height()};
}

void DayCellsWidget::resizeEvent(QResizeEvent*) { Arrange(); }

void DayCellsWidget::Arrange() {
  const int count = CellCount();
  const int room = width() - LegendWidth(fontMetrics());
  // Needs at least one cell, as it divides by the count; hidden cells count too. With 10 cells, a
  // width of 600 and a legend of 54, this is (546 - 20) / 10 = 52, and cell 3 starts at 3 * 54 =
  // 162. The rounding remainder stays free before the legend.
  const int cell_width = std::max(1, (room - kSpacing * count) / count);
  for (int index = 0; index < count; ++index) {
    Cell(index)->setGeometry(index * (cell_width + kSpacing), 0, cell_width, height());
  }
  // One form for the whole row: the widest that fits every cell, else the narrowest.
  DayCaptionForm chosen = kDayCaptionForms[std::size(kDayCaptionForms) - 1];
  for (const DayCaptionForm form : kDayCaptionForms) {
    const bool fits = std::all_of(cells_.begin(), cells_.end(), [&](const DayCellButton* cell) {
      return cell->CaptionWidth(form) <= cell_width;
    });
    if (fits) {
      chosen = form;
      break;
    }
  }
  for (DayCellButton* cell : cells_) cell->SetCaptionForm(chosen);
}

// Expects an index within the row. It changes only which cell Tab reaches, and neither moves the
// focus nor emits DayChosen.
void DayCellsWidget::MakeCurrent(int index) {
  // One cell in the tab chain, the arrows move between them.
  current_ = index;
  for (int other = 0; other < CellCount(); ++other) {
    Cell(other)->setFocusPolicy(other == index ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

void DayCellsWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect legend = LegendRect();
  const QFontMetrics metrics(font());
  const int column_width = (legend.width() - kSpacing) / 2;
  const int row_height = legend.height() / 2;
  for (int entry = 0; entry < 4; ++entry) {
    // Entry 3 goes to column 3 % 2 = 1 and row 3 / 2 = 1, the lower right.
    const int left = legend.left() + kSpacing + (entry % 2) * column_width;
    const int top = legend.top() + (entry / 2) * row_height;
    const DayCellColours colours = ColoursOf(kLegend[entry].level);
    const QRect swatch(left, top + (row_height - kLegendSwatch) / 2, kLegendSwatch, kLegendSwatch);
    painter.fillRect(swatch, colours.Fill);
    painter.setPen(colours.Fill.darker(150));
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(swatch.right() + 2, top, column_width - kLegendSwatch - 2, row_height),
                     Qt::AlignLeft | Qt::AlignVCenter, Text(kLegend[entry].label));
  }
}

}  // namespace morvane
