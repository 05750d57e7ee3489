#pragma once

// Controls at their design places, as the windows' boxes build them.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRect>

#include "platform/qt_text.h"

namespace morvane {

inline QLabel* FixedLabel(QWidget* parent, const char* name, const char* caption, QRect geometry) {
  auto* label = Named(new QLabel(Text(caption), parent), name);
  label->setAlignment(Qt::AlignCenter);
  label->setGeometry(geometry);
  return label;
}

inline QPushButton* DesignButton(QWidget* parent, const char* name, const char* caption, QRect geometry) {
  auto* button = Named(new QPushButton(Text(caption), parent), name);
  button->setGeometry(geometry);
  return button;
}

// An editable box takes typed text as it is: nothing typed is added to its items.
inline QComboBox* DesignCombo(QWidget* parent, const char* name, bool editable, QRect geometry) {
  auto* combo = Named(new QComboBox(parent), name);
  combo->setEditable(editable);
  if (editable) combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setMaxVisibleItems(12);
  combo->setGeometry(geometry);
  return combo;
}

}  // namespace morvane
