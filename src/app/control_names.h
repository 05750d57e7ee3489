#pragma once

// What a screen reader says of each control that takes input: its accessible name and
// description, and the label that names it on screen (its buddy, whose mnemonic moves the focus
// to it). One table per window, by the controls' object names.

class QWidget;

namespace morvane {

void NameMainWindowControls(QWidget& window);
void NameTimetableWindowControls(QWidget& window);
void NameWatchListControls(QWidget& window);

}  // namespace morvane
