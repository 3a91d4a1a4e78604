/*
 * Runs the print-time accounting sequence. It finds the job-tracking, account-setting and
 * show-last controls, gathers the pop-up job notes, gives each a remembered slot, builds the
 * window rows and hands an AccountingWindow to the installed prompt or the host's. After an
 * accepted OK it runs the caller's sync and then writes the per-user record. That record is a
 * property-list dictionary keyed by user name, read and sent through a replaceable store whose
 * empty fields fall back to the queue's PPD message and printer command. Conversions between the
 * notes' 8-bit encoding and UTF-8 sit beside this.
 */
#include "shell/AccountingPopup.h"

#include <cstring>
#include <utility>

#include "PPDX/PPDObjects/Controls/PPDXBooleanControl.h"
#include "PPDX/PPDObjects/Controls/PPDXControls.h"
#include "PPDX/PPDObjects/Controls/PPDXJobNote.h"
#include "PPDX/PPDObjects/Controls/PPDXPopupControl.h"
#include "PPDX/PopupJnDataSource.h"
#include "PPDX/PopupJnPrefs.h"
#include "PPDX/QZVPPD.h"
#include "foundation/CurrentPrintSession.h"
#include "foundation/EncodingSwitches.h"
#include "panel/QZVJobNoteList.h"
#include "panel/UI_Panel.h"
#include "platform/Log.h"
#include "platform/PMPrinter.h"
#include "platform/PropertyList.h"
#include "platform/TextEncoding.h"
#include "serverlink/CPPDMsgHdlr.h"
#include "serverlink/DestinationPPD.h"
#include "shell/PopupJobNoteState.h"
#include "shell/TavroPanelEntry.h"

namespace {

constexpr const char* kPrefsMessage = "PopupJnData";
constexpr size_t kDisplayLimit = 255;

// The prompt and the store are function-local statics, built on first use and shared by every call
// in the process.
AccountingPrompt& Prompt() {
  static AccountingPrompt prompt;
  return prompt;
}

AccountingStore& Store() {
  static AccountingStore store;
  return store;
}

std::string StorePPDPath() {
  // An empty store field falls back to the queue's own source; the other Store helpers below
  // follow the same rule.
  return Store().ppdPath ? Store().ppdPath() : DestinationPPDPath();
}

std::string StoreReadMessage(const std::string& ppd) {
  if (Store().readMessage) return Store().readMessage(ppd);
  return CPPDMsgHdlr(ppd.c_str(), kPrefsMessage).GetCStringData();
}

bool StoreSend(const std::string& text) {
  if (Store().sendCommand) return Store().sendCommand(text);
  PMPrinterRef printer = CurrentPrinter();
  // Having no current printer, or getting any status other than noErr, counts as a failed send.
  return printer && PMPrinterSendCommand(printer.get(), text, "command_PopupJnData") == noErr;
}

std::string StoreUserName() {
  return Store().userName ? Store().userName() : UI_Panel::GetOSAccountName();
}

PPDXControl* FindExact(QZVPPD* ppd, const char* keyword) {
  if (!ppd || !ppd->GetControls()) return nullptr;
  CNTL_TYPE type;
  // The true argument asks for an exact keyword match; the reported control type is thrown away.
  return ppd->GetControls()->Find(keyword, type, true);
}

struct AccountingControls {
  PPDXBooleanControl* tracking = nullptr;
  PPDXPopupControl* setting = nullptr;
  PPDXBooleanControl* showLast = nullptr;
};

AccountingControls FindAccountingControls(QZVPPD* ppd) {
  // dynamic_cast leaves a member null when the keyword exists but its control is of another kind,
  // so callers test each member on its own.
  return {dynamic_cast<PPDXBooleanControl*>(FindExact(ppd, "*QZDisplayJobTracking")),
          dynamic_cast<PPDXPopupControl*>(FindExact(ppd, "*QZAccountSetting")),
          dynamic_cast<PPDXBooleanControl*>(FindExact(ppd, "*QZAccountShowLast"))};
}

// Every job note of the document, in control order (the controls' cursor is
// not held across other calls).
std::vector<PPDXJobNote*> JobNotes(QZVPPD* ppd) {
  std::vector<PPDXJobNote*> notes;
  PPDXControls* controls = ppd ? ppd->GetControls() : nullptr;
  if (!controls) return notes;
  for (PPDXJobNote* note = controls->FirstJobNote(); note; note = controls->NextJobNote())
    notes.push_back(note);
  return notes;
}

// Answers the slot that already holds this keyword, or -1; a null keyword never matches.
int SlotOf(const char* keyword) {
  for (int slot = 0; slot < kPopupJobNoteSlots; ++slot)
    if (keyword && PopupJobNotesNote(slot) == keyword) return slot;
  return -1;
}

// Gives each pop-up note a slot: its own when its keyword has one, else the
// first free one. A sixth note finds none.
void AssignSlots(const std::vector<PPDXJobNote*>& popupNotes) {
  for (PPDXJobNote* note : popupNotes) {
    // Notes without a keyword, and notes that already own a slot, are skipped, so calling this
    // again changes nothing.
    if (!note->Keyword() || SlotOf(note->Keyword()) >= 0) continue;
    for (int slot = 0; slot < kPopupJobNoteSlots; ++slot) {
      // A note that finds no empty slot keeps SlotOf at -1, so its value is neither remembered nor
      // restored.
      if (PopupJobNotesNote(slot).empty()) {
        PopupJobNotesNote(slot) = note->Keyword();
        break;
      }
    }
  }
}

std::string NoteText(const PPDXJobNote* note) {
  const char* text = note ? note->GetNotes() : nullptr;
  return text ? text : std::string();
}

bool IsValidUTF8(std::string_view text) {
  std::string wide;
  // A text is valid when all of it converts to UTF-32; the converted text is thrown away.
  return ConvertText(text, kTextEncodingUTF8, kTextEncodingUTF32, wide);
}

// Byte length of the UTF-8 sequence that starts with c.
size_t SequenceLength(unsigned char c) {
  // Reads the lead byte only: 0xE3 gives 3 and 0xF0 gives 4, while a stray continuation byte such
  // as 0x85 is taken as the start of a 2-byte sequence.
  return c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
}

// A typed UTF-8 text in the notes' 8-bit encoding, whole characters only, at
// most `limit` bytes; false when a character has no 8-bit form.
bool ToNoteEncoding(std::string_view utf8, bool japanese, size_t limit, std::string& out) {
  const TextEncoding target = japanese ? kTextEncodingShiftJIS : kTextEncodingMacRoman;
  out.clear();
  for (size_t at = 0; at < utf8.size();) {
    size_t n = SequenceLength(static_cast<unsigned char>(utf8[at]));
    // A sequence cut off at the end of the text makes the whole conversion fail.
    if (at + n > utf8.size()) return false;
    std::string piece;
    if (!ConvertText(utf8.substr(at, n), kTextEncodingUTF8, target, piece)) return false;
    // Stops at the first character that would pass the limit, keeping the earlier ones and still
    // answering true: with a limit of 127 and 126 bytes already written, a 2-byte Shift JIS
    // character ends the text there.
    if (out.size() + piece.size() > limit) break;
    out += piece;
    at += n;
  }
  return true;
}

}  // namespace

// ------------------------------------------------------------ conversions

std::string macRomanToUTF8(std::string_view text, bool japanese) {
  std::string out;
  // A text that cannot be read in its 8-bit encoding answers the read-failure text, and a result
  // over 255 bytes answers the write-failure text rather than a shortened one.
  if (!ConvertText(text, japanese ? kTextEncodingShiftJIS : kTextEncodingMacRoman,
                   kTextEncodingUTF8, out))
    return kMacRomanReadFailed;
  if (out.size() > kDisplayLimit) return kMacRomanWriteFailed;
  return out;
}

std::string AccountingDisplayText(std::string_view text, bool japanese) {
  std::string out;
  if (ConvertText(text, japanese ? kTextEncodingShiftJIS : kTextEncodingMacRoman, kTextEncodingUTF8,
                  out))
    return out;
  // When the 8-bit conversion fails, pure ASCII is shown unchanged; any byte with the high bit set
  // gives the failure text instead.
  for (unsigned char c : text)
    if (c >= 0x80) return kAccountingShowFailed;
  return std::string(text);
}

int AccountingFieldRow(std::string_view name) {
  for (std::string_view prefix : {"popupJobNoteVal", "popupJobNoteSec"}) {
    // Exactly two digits must follow the prefix: the layout's row count (1-5), then the row within
    // it. "popupJobNoteVal32" gives 2, "popupJobNoteVal24" gives 0 because 4 > 2, and
    // "popupJobNoteVal320" fails the length test.
    if (name.size() != prefix.size() + 2 || name.substr(0, prefix.size()) != prefix) continue;
    const int layout = name[prefix.size()] - '0';
    const int row = name[prefix.size() + 1] - '0';
    if (layout >= 1 && layout <= kAccountingRows && row >= 1 && row <= layout) return row;
  }
  return 0;
}

// ------------------------------------------------------------ the store

AccountingStore SetAccountingStore(AccountingStore store) {
  // The previous store is moved out and handed back so that a caller can put it back later.
  AccountingStore previous = std::move(Store());
  Store() = std::move(store);
  return previous;
}

int QZPDEDataRead(const char* name, std::string& text) {
  text.clear();
  const std::string ppd = StorePPDPath();
  // A missing PPD or name answers 1, but an empty message answers 0 with an empty text: nothing
  // has been saved yet.
  if (ppd.empty() || !name) return 1;
  const std::string message = StoreReadMessage(ppd);
  if (message.empty()) return 0;
  std::optional<PlistValue> dictionary = PlistValue::FromXml(message);
  if (!dictionary || !dictionary->IsDict()) return 1;
  // The entry is looked up under the current user's name; an entry that is not a string counts as
  // missing.
  const PlistValue* entry = dictionary->Find(StoreUserName());
  const std::string* value = entry ? entry->AsString() : nullptr;
  if (!value) return 1;
  text = *value;
  return 0;
}

int QZPDEDataWrite(const char* name, const std::string& text) {
  const std::string ppd = StorePPDPath();
  const std::string user = StoreUserName();
  if (ppd.empty() || !name || user.empty()) return 1;
  // A message that is missing or does not parse as a dictionary is replaced by a fresh one, so
  // other users' entries survive only when the stored message parses.
  std::optional<PlistValue> dictionary = PlistValue::FromXml(StoreReadMessage(ppd));
  if (!dictionary || !dictionary->IsDict()) dictionary = PlistValue::MakeDict();
  // The whole dictionary is sent back with only this user's entry set.
  dictionary->Set(user, PlistValue::String(text));
  return StoreSend(dictionary->ToXml()) ? 0 : 1;
}

namespace {
// The document reads the saved preferences through the store.
class StorePrefsSource : public PopupJnDataSource {
 public:
  // The name passed on is only tested for null; the message actually read is chosen by the store.
  int Read(std::string& text) override { return QZPDEDataRead(kPrefsMessage, text); }
};
}  // namespace

void InstallAccountingPrefsSource() {
  // One static source serves the whole process, so repeated calls install the same object.
  static StorePrefsSource source;
  SetPopupJnDataSource(&source);
}

// ------------------------------------------------------------ preferences

std::string BuildPrefsText(QZVPPD* ppd) {
  const AccountingControls controls = FindAccountingControls(ppd);
  // The text is three flag characters (tracking 1/0, setting 1 for every job else 2, show-last
  // 1/0), then each slot's keyword line and UTF-8 value line. The first keyword follows the flags
  // on the same line, and an empty slot gives two empty lines.
  if (!controls.tracking) return std::string();
  std::string text;
  text += controls.tracking->IsTrue() ? '1' : '0';
  text += controls.setting && controls.setting->GetValue() == 1 ? '1' : '2';
  text += controls.showLast && controls.showLast->IsTrue() ? '1' : '0';
  PPDXControls* all = ppd->GetControls();
  for (int slot = 0; slot < kPopupJobNoteSlots; ++slot) {
    const std::string& keyword = PopupJobNotesNote(slot);
    // An unassigned slot, or a keyword with no matching note, stores an empty saved value for that
    // slot.
    PPDXJobNote* note = keyword.empty() ? nullptr : GetFindJobNote(all, keyword.c_str(), true);
    PopupJobNotesSavedNote(slot) = NoteText(note);
    std::string utf8 = macRomanToUTF8(PopupJobNotesSavedNote(slot), gPopupJobNotesLangIsJapanese);
    // The record sits in the queue's PPD, which every user can read: a note
    // kept from sight on screen or in the job stays out of it too.
    if (note && (note->IsPassword() || note->IsEncrypt() || note->IsAESEncrypt())) utf8.clear();
    // A failure text must never come back as somebody's account name.
    if (utf8 == kMacRomanReadFailed || utf8 == kMacRomanWriteFailed) utf8.clear();
    text += keyword + '\n' + utf8 + '\n';
  }
  return text;
}

void writePrefsFile(QZVPPD* ppd) {
  const std::string text = BuildPrefsText(ppd);
  // Nothing is written when the tracking control is missing, and a failed write is only logged.
  if (text.empty()) return;
  if (QZPDEDataWrite(kPrefsMessage, text) != 0)
    myNSLogC("writePrefsFile: the accounting preferences could not be stored");
}

// ------------------------------------------------------------ the window

AccountingWindow::AccountingWindow(std::string title, std::vector<AccountingRow> rows,
                                   bool showLast, bool japanese, QZVPPD* ppd)
    : title_(std::move(title)),
      rows_(std::move(rows)),
      showLast_(showLast),
      japanese_(japanese),
      ppd_(ppd) {}

std::string AccountingWindow::TextChanged(size_t row, const std::string& utf8) {
  // A row out of range, or one without a note, passes the text back unchanged.
  if (row >= rows_.size() || !rows_[row].note) return utf8;
  PPDXJobNote* note = rows_[row].note;
  CFString text = CFString::FromUTF8(utf8);
  // A negative maximum means no limit; the cut text goes both into the note and back to the field.
  if (note->MaxLength() >= 0 && text.Length() > static_cast<size_t>(note->MaxLength()))
    text = note->CutToMaxLength(text);
  note->SetCurrentControlWithCFString(text);
  return text.UTF8();
}

AccountingRefusal AccountingWindow::Ok(const std::vector<std::string>& texts) {
  if (texts.size() != rows_.size()) return {0, "one text per row is needed"};
  std::vector<std::string> converted(rows_.size());
  // The first pass only checks and converts, so a refusal leaves every note and slot as it was;
  // the second pass applies the results.
  for (size_t i = 0; i < rows_.size(); ++i) {
    const int row = static_cast<int>(i);
    PPDXJobNote* note = rows_[i].note;
    if (!note) return {row, "the note is gone"};
    const JobNoteTextCheck check = note->CheckText(CFString::FromUTF8(texts[i]));
    if (check.fault != JobNoteTextFault::kNone) return {row, JobNoteTextFaultMessage(check.fault)};
    // The required-value test runs after the note's own text check, and the refused row is
    // reported 0-based.
    if (note->IsRequired() && texts[i].empty()) return {row, "a value is required"};
    if (!ToNoteEncoding(texts[i], japanese_, kAccountingTypedLimit, converted[i]))
      return {row, "the text holds characters the printer cannot take"};
  }
  for (size_t i = 0; i < rows_.size(); ++i) {
    rows_[i].note->SetNotes(converted[i].c_str());
    const int slot = SlotOf(rows_[i].note->Keyword());
    if (slot >= 0) PopupJobNotesSavedNote(slot) = converted[i];
  }
  // Only an accepted OK sets print_; every other path keeps the answer at cancel.
  print_ = true;
  return {};
}

void AccountingWindow::Always(QZVPPD* ppd) {
  PPDXPopupControl* setting = FindAccountingControls(ppd).setting;
  // Only the first two items mean "every job" and "once"; any other state
  // goes to "once" rather than to no selection.
  if (setting) setting->SetValue(setting->GetValue() == 2 ? 1 : 2);
}

AccountingPrompt SetAccountingPrompt(AccountingPrompt prompt) {
  AccountingPrompt previous = std::move(Prompt());
  Prompt() = std::move(prompt);
  return previous;
}

// ------------------------------------------------------------ the sequence

AccountingPrompt HostAccountingPrompt(TavroPDEHostCallback* host) {
  if (!host) return {};
  // The lambda keeps the raw host pointer, so the host must outlive the prompt it returns.
  return [host](AccountingWindow& window) {
    TavroPDEAccountingRequest request;
    request.title = window.Title();
    for (const AccountingRow& row : window.Rows()) {
      TavroPDEAccountingField field;
      field.keyword =
          row.keyword.size() > 1 && row.keyword[0] == '*' ? row.keyword.substr(1) : row.keyword;
      field.label = row.label;
      field.value = row.value;
      field.secret = row.secure;
      field.maxLength = row.maxLength;
      request.fields.push_back(std::move(field));
    }
    constexpr int kAttempts = 3;
    // The host is asked at most three times. Any answer other than OK stops at once; a refusal is
    // passed back through refusedField and refusal for the next ask. After the last refusal, or a
    // non-OK answer, the window is cancelled.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      if (host->AskAccounting(request) != TavroPDEAccountingAnswer::kOk) break;
      std::vector<std::string> texts;
      for (const TavroPDEAccountingField& field : request.fields) texts.push_back(field.value);
      const AccountingRefusal refusal = window.Ok(texts);
      // Row -1 means OK was accepted, and Ok has already set print_.
      if (refusal.row < 0) return;
      request.refusedField = refusal.row;
      request.refusal = refusal.message;
    }
    window.Cancel();
  };
}

bool handlePopupJobnoteUI(QZVPPD* ppd, const std::function<void()>& sync,
                          const AccountingPrompt& hostPrompt) {
  PopupJobNoteState& state = PopupJobNotes();
  // Printing is the default, and a PPD that lacks any of the three controls skips accounting
  // altogether.
  state.shouldPrint = true;
  const AccountingControls controls = FindAccountingControls(ppd);
  if (!controls.tracking || !controls.setting || !controls.showLast) return true;
  // With tracking off the record is still refreshed before printing.
  if (!controls.tracking->IsTrue()) {
    writePrefsFile(ppd);
    return true;
  }

  std::vector<PPDXJobNote*> popupNotes;
  for (PPDXJobNote* note : JobNotes(ppd))
    if (note->IsPopupJN()) popupNotes.push_back(note);
  AssignSlots(popupNotes);

  const long setting = controls.setting->GetValue();
  const bool showLast = controls.showLast->IsTrue();
  // Asking every job without showing the last values clears each slot's saved value and its note,
  // so the window opens blank.
  if (setting == 1 && !showLast) {
    for (int slot = 0; slot < kPopupJobNoteSlots; ++slot) {
      PopupJobNotesSavedNote(slot).clear();
      PPDXJobNote* note =
          PopupJobNotesNote(slot).empty()
              ? nullptr
              : GetFindJobNote(ppd->GetControls(), PopupJobNotesNote(slot).c_str(), true);
      if (note) note->SetNotes("");
    }
  }
  // With no pop-up notes there is nothing to ask for; shouldPrint is still true at this point.
  if (popupNotes.empty()) {
    if (state.shouldPrint) writePrefsFile(ppd);
    return state.shouldPrint;
  }

  const bool japanese = gPopupJobNotesLangIsJapanese;
  std::vector<AccountingRow> rows;
  for (PPDXJobNote* note : popupNotes) {
    // Only the first kAccountingRows (5) pop-up notes get a row.
    if (rows.size() == static_cast<size_t>(kAccountingRows)) break;
    std::string text = NoteText(note);
    // A UTF-8 text becomes the notes' 8-bit form; a text that already is
    // 8-bit stays as it is rather than turning into a failure text.
    if (!text.empty() && IsValidUTF8(text)) {
      std::string converted = ConvertPopupJnText(text, japanese);
      if (converted != kPopupJnConvertFailed && converted != kPopupJnNotUTF8) {
        text = converted;
        note->SetNotes(text.c_str());
      }
    }
    const int slot = SlotOf(note->Keyword());
    // An empty note is refilled from its remembered slot only when show-last is on.
    if (text.empty() && showLast && slot >= 0) text = PopupJobNotesSavedNote(slot);
    AccountingRow row;
    row.keyword = note->Keyword() ? note->Keyword() : "";
    row.label = note->CFStringUserName().UTF8();
    // The row shows the note's 8-bit text as UTF-8, or the text unchanged when it is plain ASCII.
    row.value = text.empty() ? std::string() : AccountingDisplayText(text, japanese);
    row.secure = note->IsPassword();
    row.maxLength = note->MaxLength();
    row.note = note;
    rows.push_back(std::move(row));
  }

  // Setting 2 asks only once: the rows are built but never shown, the record is written and the
  // job prints.
  if (setting == 2) {
    writePrefsFile(ppd);
    return true;
  }

  const std::string title =
      gPopupAccountingWindowTitle.IsNull() || gPopupAccountingWindowTitle.UTF8().empty()
          ? std::string(kAccountingDefaultTitle)
          : gPopupAccountingWindowTitle.UTF8();
  AccountingWindow window(title, std::move(rows), setting == 2, japanese, ppd);
  // An installed prompt takes priority over the host's; hostPrompt is empty by default.
  const AccountingPrompt& prompt = Prompt() ? Prompt() : hostPrompt;
  if (prompt) {
    prompt(window);
    state.shouldPrint = window.Print();
  } else {
    myNSLogC("the accounting notes are required and no window can ask for them");
    state.shouldPrint = false;
  }
  // A cancelled print leaves the job settings and the record untouched.
  if (!state.shouldPrint) return false;

  // The flag is raised only while sync runs and is lowered right after it.
  gPopupJobNotesNoUTF8 = true;
  if (sync) sync();
  gPopupJobNotesNoUTF8 = false;
  // The record is written after sync, so it holds the values just accepted by OK.
  writePrefsFile(ppd);
  return true;
}
