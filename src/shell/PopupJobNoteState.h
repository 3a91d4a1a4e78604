// The accounting pop-up's process-wide state, as far as the panel's
// lifecycle uses it (the window and its sequence: AccountingPopup.h).
#pragma once

#include <string>

struct PopupJobNoteState {
  std::string fileName;
  bool defaultsPressed = false;
  bool initialized = false;
  // Cleared when the accounting window is cancelled.
  bool shouldPrint = true;
  // Set by the PPD reader when a control is a pop-up note.
  bool FoundOne() const;
};

PopupJobNoteState& PopupJobNotes();
// Panel creation: file name, the five keywords and saved texts empty,
// defaults-pressed off, saved enable "0", setting "1", show-last "0",
// Japanese off, not initialised, none found.
void ResetPopupJobNoteState();
// Initialised and found no pop-up note: the accounting steps are skipped.
bool PopupJobNotesAbsent();
