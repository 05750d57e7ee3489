#pragma once

// A menu bar shows no tooltips of its own items, as a menu does with toolTipsVisible: this shows
// an item's tooltip where one was set apart from its caption (the hint of a disabled link).

class QMenuBar;

namespace morvane {

void ShowItemToolTips(QMenuBar& bar);

}  // namespace morvane
