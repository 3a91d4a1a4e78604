/*
 * Holds one lazily made, process-wide pop-up note state, split between the struct's own fields and
 * the pop-up globals it reads and writes. The reset puts both halves back to the values a new
 * panel starts from.
 */
#include "shell/PopupJobNoteState.h"

#include "PPDX/PPDObjects/Controls/PPDXPopupControlFlags.h"
#include "PPDX/PopupJnPrefs.h"
#include "foundation/EncodingSwitches.h"

bool PopupJobNoteState::FoundOne() const {
  return gPopupJobNotesFoundOne;
}

PopupJobNoteState& PopupJobNotes() {
  static PopupJobNoteState state;
  return state;
}

void ResetPopupJobNoteState() {
  PopupJobNoteState& state = PopupJobNotes();
  state.fileName.clear();
  for (int slot = 0; slot < kPopupJobNoteSlots; ++slot) {
    PopupJobNotesNote(slot).clear();
    PopupJobNotesSavedNote(slot).clear();
  }
  state.defaultsPressed = false;
  gPopupJobNotesSavedEnable = '0';
  gPopupJobNotesSavedSetting = '1';
  gPopupJobNotesSavedShowLast = '0';
  gPopupJobNotesLangIsJapanese = false;
  state.initialized = false;
  state.shouldPrint = true;
  gPopupJobNotesFoundOne = false;
}

// Before the first PPD read sets initialized, this answers false, so the accounting steps still
// run.
bool PopupJobNotesAbsent() {
  const PopupJobNoteState& state = PopupJobNotes();
  return state.initialized && !state.FoundOne();
}
