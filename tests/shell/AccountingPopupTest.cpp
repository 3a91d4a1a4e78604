// The accounting window's logic without a screen: when printing asks, what
// the rows show, what typing and the buttons do, and the per-user record of
// the last values.
#include "shell/AccountingPopup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <optional>

#include "PPDX/PPDObjects/Controls/PPDXControls.h"
#include "PPDX/PPDObjects/Controls/PPDXJobNote.h"
#include "PPDX/PPDObjects/Controls/PPDXPopupControl.h"
#include "PPDX/PPDStream.h"
#include "PPDX/PopupJnPrefs.h"
#include "PPDX/QZVPPD.h"
#include "foundation/EncodingSwitches.h"
#include "platform/PropertyList.h"
#include "shell/PopupJobNoteState.h"
#include "support/TempDir.h"

namespace {

// With the defaults, the PPD asks on every job, with tracking on and two pop-up notes, so each
// case changes only the field it tests.
struct PPDChoice {
  bool controls = true;  // the three accounting controls are declared
  const char* tracking = "True";
  const char* setting = "Always";  // items: Always (1), Never (2), Once (3)
  const char* showLast = "False";
  // This is how many *QZNote pop-up notes are declared, labelled Note 1 to Note n.
  int popupNotes = 2;
  // Raw PPD lines appended after the numbered notes, used for notes with other flags or maximum
  // lengths.
  const char* extraNotes = "";
};

// Builds the PPD text in this order: header, the page and group declarations the notes group hangs
// from, the three accounting controls in that group if chosen, the numbered notes with a maximum
// of 8, then the extra lines and the end comment.
std::string AccountingPPD(const PPDChoice& c) {
  std::string text =
      "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*LanguageEncoding: ISOLatin1\n"
      "*PCFileName: \"VACCT.PPD\"\n*ModelName: \"Vendor Accounting\"\n"
      "*%QZVPropPage PPMain/Main: True\n*%QZVGroupName SPMain/Main: True\n"
      "*%QZVGroupName FPQZNotes/Notes: True\n*%QZVParent SPMain/PPMain: True|Scrollpane\n"
      "*%QZVParent FPQZNotes/SPMain: True|Rolldown\n";
  if (c.controls) {
    text += std::string("*%QZVFlags *QZDisplayJobTracking: \"\"\n") +
            "*%QZVGroup *QZDisplayJobTracking FPQZNotes:\n"
            "*OpenUI *QZDisplayJobTracking/Job Tracking: Boolean\n"
            "*DefaultQZDisplayJobTracking: " +
            c.tracking + "\n" +
            "*QZDisplayJobTracking True/On: \"\"\n*QZDisplayJobTracking False/Off: \"\"\n"
            "*CloseUI: *QZDisplayJobTracking\n"
            "*%QZVFlags *QZAccountSetting: \"\"\n*%QZVGroup *QZAccountSetting FPQZNotes:\n"
            "*OpenUI *QZAccountSetting/Ask: PickOne\n*DefaultQZAccountSetting: " +
            c.setting +
            "\n*QZAccountSetting Always/Every Job: \"\"\n*QZAccountSetting Never/Never: \"\"\n"
            "*QZAccountSetting Once/Once: \"\"\n*CloseUI: *QZAccountSetting\n"
            "*%QZVFlags *QZAccountShowLast: \"\"\n*%QZVGroup *QZAccountShowLast FPQZNotes:\n"
            "*OpenUI *QZAccountShowLast/Show Last: Boolean\n*DefaultQZAccountShowLast: " +
            c.showLast +
            "\n*QZAccountShowLast True/On: \"\"\n*QZAccountShowLast False/Off: \"\"\n"
            "*CloseUI: *QZAccountShowLast\n";
  }
  for (int i = 1; i <= c.popupNotes; ++i) {
    const std::string n = std::to_string(i);
    // Note 2 takes any text; the others letters and digits.
    text += "*%QZVJobNote *QZNote" + n + "/Note " + n +
            (i == 2 ? ": 8|PopupJN\n" : ": 8|Alpha|Numeric|PopupJN\n") + "*%Default: \"\"\n";
  }
  text += c.extraNotes;
  text += "*% End of PPD file\n";
  return text;
}

// An in-memory queue message and a fixed user.
struct FakeStore {
  std::string ppd = "/queue.ppd";
  std::string message;
  std::string user = "alice";
  int sends = 0;
  // Points the accounting store's hooks at this object and returns the store that was installed
  // before, which TearDown puts back.
  AccountingStore Install() {
    AccountingStore store;
    store.ppdPath = [this] { return ppd; };
    store.readMessage = [this](const std::string&) { return message; };
    // A send replaces the whole message, so the next read sees what was written, and sends counts
    // the writes.
    store.sendCommand = [this](const std::string& text) {
      ++sends;
      message = text;
      return true;
    };
    store.userName = [this] { return user; };
    return SetAccountingStore(std::move(store));
  }
  std::string EntryOf(const std::string& who) const {
    std::optional<PlistValue> dict = PlistValue::FromXml(message);
    const PlistValue* entry = dict ? dict->Find(who) : nullptr;
    return entry && entry->AsString() ? *entry->AsString() : "<none>";
  }
};

class AccountingPopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    // The pop-up note slots and saved texts are global, so they are reset before and after each
    // test to keep one test's values out of the next.
    ResetPopupJobNoteState();
    previous_ = store_.Install();
  }
  void TearDown() override {
    // The prompt is cleared so that no later code can call a lambda holding this test's locals.
    SetAccountingPrompt(nullptr);
    SetAccountingStore(std::move(previous_));
    ResetPopupJobNoteState();
  }

  QZVPPD& Load(const PPDChoice& choice) {
    // Each load writes a new numbered file, so every PPD in a test has its own path.
    const std::string path = dir_.Path() + "/acct" + std::to_string(++loads_) + ".ppd";
    std::ofstream(path) << AccountingPPD(choice);
    ClearEndOfPPDLatch();
    ppd_ = std::make_unique<QZVPPD>(path, kParseOrphansAndHidden);
    return *ppd_;
  }
  PPDXJobNote* Note(const char* keyword) {
    return GetFindJobNote(ppd_->GetControls(), keyword, true);
  }
  std::string NoteText(const char* keyword) {
    PPDXJobNote* note = Note(keyword);
    return note && note->GetNotes() ? note->GetNotes() : "";
  }
  // Answers the current item of the ask control, 1 to 3 as listed in PPDChoice, or -1 when the
  // control is missing.
  long Setting() {
    CNTL_TYPE type;
    auto* popup =
        dynamic_cast<PPDXPopupControl*>(ppd_->GetControls()->Find("*QZAccountSetting", type, true));
    return popup ? popup->GetValue() : -1;
  }

  TempDir dir_;
  FakeStore store_;
  AccountingStore previous_;
  std::unique_ptr<QZVPPD> ppd_;
  int loads_ = 0;
};

// kNone returns from the prompt without pressing a button, while kNoPrompt installs no prompt at
// all.
enum class Answer { kNone, kOk, kCancel, kNoPrompt };

TEST_F(AccountingPopupTest, WhenPrintingAsksAndWhatItLeavesBehind) {
  struct Case {
    const char* name;
    PPDChoice ppd;
    Answer answer;
    bool asked;
    bool prints;
    bool recordWritten;
  };
  // The window opens only when the controls exist, tracking is on, the setting is every job and
  // there is a pop-up note. When it does not open, the job prints, and the record is written once
  // unless the controls are missing. Cancelling, closing without an answer, or having no prompt
  // stops the job and writes nothing.
  const Case cases[] = {
      {"accounting controls missing", {.controls = false}, Answer::kCancel, false, true, false},
      {"job tracking off", {.tracking = "False"}, Answer::kCancel, false, true, true},
      {"asked once already (setting 2)", {.setting = "Never"}, Answer::kCancel, false, true, true},
      {"no pop-up notes", {.popupNotes = 0}, Answer::kCancel, false, true, true},
      {"every job, OK", {}, Answer::kOk, true, true, true},
      {"every job, cancelled", {}, Answer::kCancel, true, false, false},
      {"window closed without an answer", {}, Answer::kNone, true, false, false},
      {"no window to ask", {}, Answer::kNoPrompt, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetPopupJobNoteState();
    store_.sends = 0;
    QZVPPD& ppd = Load(c.ppd);
    int asked = 0;
    if (c.answer != Answer::kNoPrompt) {
      SetAccountingPrompt([&](AccountingWindow& window) {
        ++asked;
        if (c.answer == Answer::kOk) {
          // Every row gets "ab", which both default notes accept, so OK must report no refused row
          // (-1).
          EXPECT_EQ(-1, window.Ok(std::vector<std::string>(window.Rows().size(), "ab")).row);
        } else if (c.answer == Answer::kCancel) {
          window.Cancel();
        }
      });
    } else {
      SetAccountingPrompt(nullptr);
    }
    int synced = 0;
    // handlePopupJobnoteUI answers whether the job goes on; synced counts calls of the callback
    // passed to it.
    EXPECT_EQ(c.prints, handlePopupJobnoteUI(&ppd, [&synced] { ++synced; }));
    EXPECT_EQ(c.asked ? 1 : 0, asked);
    EXPECT_EQ(c.recordWritten ? 1 : 0, store_.sends);
    // The job settings follow the notes only when the window let the job go.
    EXPECT_EQ(c.asked && c.prints ? 1 : 0, synced);
  }
}

TEST_F(AccountingPopupTest, SixPopupNotesFillOnlyFiveRowsAndSlots) {
  // Six notes are declared, but the window shows five rows ending with Note 5. The five slots hold
  // the first five keywords in order.
  QZVPPD& ppd = Load({.popupNotes = 6});
  size_t rows = 0;
  SetAccountingPrompt([&rows](AccountingWindow& window) {
    rows = window.Rows().size();
    EXPECT_EQ("Note 5", window.Rows().back().label);
    window.Cancel();
  });
  EXPECT_FALSE(handlePopupJobnoteUI(&ppd, {}));
  EXPECT_EQ(5u, rows);
  for (int slot = 0; slot < kPopupJobNoteSlots; ++slot)
    EXPECT_EQ("*QZNote" + std::to_string(slot + 1), PopupJobNotesNote(slot));
}

TEST_F(AccountingPopupTest, RowsShowTitleLabelsLastValuesAndHidePasswords) {
  // One numbered note plus a PIN note flagged Password. With show-last on, the slot's saved 8-bit
  // text is shown, and the password note gets a secure row.
  QZVPPD& ppd = Load({.showLast = "True",
                      .popupNotes = 1,
                      .extraNotes = "*%QZVJobNote *QZPin/PIN: 8|Numeric|Password|PopupJN\n"
                                    "*%Default: \"\"\n"});
  PopupJobNotesNote(0) = "*QZNote1";
  PopupJobNotesSavedNote(0) = "last\x8A";  // Mac OS Roman a-umlaut
  std::vector<AccountingRow> seen;
  std::string title;
  SetAccountingPrompt([&](AccountingWindow& window) {
    seen = window.Rows();
    title = window.Title();
    window.Cancel();
  });
  handlePopupJobnoteUI(&ppd, {});
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ("Accounting", title);
  EXPECT_EQ("Note 1", seen[0].label);
  // The saved text is shown converted to UTF-8.
  EXPECT_EQ("last\xC3\xA4", seen[0].value);
  EXPECT_FALSE(seen[0].secure);
  EXPECT_EQ("PIN", seen[1].label);
  EXPECT_TRUE(seen[1].secure);
}

TEST_F(AccountingPopupTest, AskingEveryJobWithoutShowLastForgetsTheLastValues) {
  QZVPPD& ppd = Load({});
  PopupJobNotesNote(0) = "*QZNote1";
  PopupJobNotesSavedNote(0) = "old";
  Note("*QZNote1")->SetNotes("old");
  std::string shown = "<not asked>";
  // Without show-last, the row already opens empty. Afterwards the note and its saved slot are
  // empty too, even though the window was cancelled.
  SetAccountingPrompt([&shown](AccountingWindow& window) {
    shown = window.Rows()[0].value;
    window.Cancel();
  });
  handlePopupJobnoteUI(&ppd, {});
  EXPECT_EQ("", shown);
  EXPECT_EQ("", NoteText("*QZNote1"));
  EXPECT_EQ("", PopupJobNotesSavedNote(0));
}

TEST_F(AccountingPopupTest, TypingPastTheMaximumKeepsTheFieldAtTheMaximum) {
  QZVPPD& ppd = Load({.popupNotes = 1});
  struct Case {
    std::string typed;
    std::string shown;
  };
  const Case cases[] = {
      {"abc", "abc"},
      {"abcdefgh", "abcdefgh"},   // exactly the maximum of 8
      {"abcdefghi", "abcdefgh"},  // one past
      {"\xC3\xA4"
       "bcdefghij",
       "\xC3\xA4"
       "bcdefgh"},  // counted in characters, not bytes
      {"", ""},
  };
  SetAccountingPrompt([&](AccountingWindow& window) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.typed);
      // TextChanged answers the text the field should show, cut to the note's maximum of 8 counted
      // in characters.
      EXPECT_EQ(c.shown, window.TextChanged(0, c.typed));
    }
    EXPECT_EQ("untouched", window.TextChanged(7, "untouched"));  // no such row
    window.Cancel();
  });
  handlePopupJobnoteUI(&ppd, {});
}

TEST_F(AccountingPopupTest, OkStoresTheTypedTextsOrRefusesAndStoresNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> typed;
    int refusedRow;
    std::string note2;  // the note's 8-bit text afterwards, and its remembered slot
  };
  // Row 0 is Note 1 (letters and digits), row 1 is Note 2 (any text). A refusal names the first
  // failing row and carries a message, and no typed text is stored. The prompt then cancels, so
  // the job does not print.
  const Case cases[] = {
      {"plain", {"ab12", "x y"}, -1, "x y"},
      {"Mac OS Roman", {"ab", "\xC3\xA4"}, -1, "\x8A"},
      {"a character the note refuses", {"a-b", "x"}, 0, ""},
      {"a character Mac OS Roman lacks", {"ab", "\xE2\x98\x83"}, 1, ""},
      {"a control character", {"ab", "x\ny"}, 1, ""},
      {"wrong number of texts", {"ab"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetPopupJobNoteState();
    QZVPPD& ppd = Load({});
    AccountingRefusal refusal;
    SetAccountingPrompt([&](AccountingWindow& window) {
      refusal = window.Ok(c.typed);
      if (refusal.row >= 0) window.Cancel();
    });
    EXPECT_EQ(c.refusedRow < 0, handlePopupJobnoteUI(&ppd, {}));
    EXPECT_EQ(c.refusedRow, refusal.row);
    EXPECT_EQ(c.refusedRow < 0, refusal.message.empty());
    EXPECT_EQ(c.note2, NoteText("*QZNote2"));
    EXPECT_EQ(c.note2, PopupJobNotesSavedNote(1));
    // On success Note 1 holds the first typed text, and on refusal it stays empty.
    EXPECT_EQ(c.refusedRow < 0 ? c.typed[0] : "", NoteText("*QZNote1"));
  }
}

TEST_F(AccountingPopupTest, OkKeepsLongTypedTextsWithinTheByteLimitOnWholeCharacters) {
  QZVPPD& ppd = Load({.popupNotes = 0,
                      .extraNotes = "*%QZVJobNote *QZLong/Long: 300|Alpha|PopupJN\n"
                                    "*%Default: \"\"\n"});
  SetAccountingPrompt(
      [](AccountingWindow& window) { EXPECT_EQ(-1, window.Ok({std::string(200, 'a')}).row); });
  ASSERT_TRUE(handlePopupJobnoteUI(&ppd, {}));
  EXPECT_EQ(std::string(kAccountingTypedLimit, 'a'), NoteText("*QZLong"));
}

TEST_F(AccountingPopupTest, AlwaysFlipsBetweenEveryJobAndOnce) {
  struct Case {
    const char* start;
    long after;
  };
  // Always goes to item 1 (Always) from item 2 (Never) and to item 2 from anything else, so both
  // Always and Once end at Never.
  for (const Case& c : {Case{"Always", 2}, Case{"Never", 1}, Case{"Once", 2}}) {
    SCOPED_TRACE(c.start);
    QZVPPD& ppd = Load({.setting = c.start});
    AccountingWindow window("t", {}, false, false);
    window.Always(&ppd);
    EXPECT_EQ(c.after, Setting());
  }
}

TEST_F(AccountingPopupTest, ThePreferencesTextHoldsFlagsAndEachSlotsKeywordAndText) {
  QZVPPD& ppd = Load({.setting = "Never", .showLast = "True"});
  PopupJobNotesNote(0) = "*QZNote1";
  PopupJobNotesNote(1) = "*QZNote2";
  Note("*QZNote1")->SetNotes("a\x8A");
  // After three flag characters comes, for each of the five slots, its keyword line and then the
  // note's text as UTF-8. An unused slot gives two empty lines, so the tail always has ten lines.
  EXPECT_EQ("*QZNote1\na\xC3\xA4\n*QZNote2\n\n\n\n\n\n\n\n", BuildPrefsText(&ppd).substr(3));
  EXPECT_EQ("121", BuildPrefsText(&ppd).substr(0, 3));
  // Building the text also stores each slot's 8-bit note text as its saved note.
  EXPECT_EQ("a\x8A", PopupJobNotesSavedNote(0));
  // A PPD without the accounting controls gives an empty text.
  EXPECT_EQ("", BuildPrefsText(&Load({.controls = false})));

  // A protected note (a password, or one the job carries enciphered) is never
  // written into the record, which other users can read.
  for (const char* flags : {"Password", "Encrypt", "AESEncrypt"}) {
    SCOPED_TRACE(flags);
    const std::string pin =
        std::string("*%QZVJobNote *QZPin/PIN: 8|Numeric|") + flags + "|PopupJN\n*%Default: \"\"\n";
    QZVPPD& withPin = Load({.popupNotes = 0, .extraNotes = pin.c_str()});
    PopupJobNotesNote(0) = "*QZPin";
    GetFindJobNote(withPin.GetControls(), "*QZPin", true)->SetNotes("4711");
    const std::string text = BuildPrefsText(&withPin);
    // The keyword line stays, so the slot layout is unchanged; only the note's text is left out.
    EXPECT_NE(std::string::npos, text.find("*QZPin\n")) << text;
    EXPECT_EQ(std::string::npos, text.find("4711")) << text;
  }
}

TEST_F(AccountingPopupTest, MacRomanAndShiftJISTextsBecomeUTF8OrTheFailureTexts) {
  struct Case {
    std::string text;
    bool japanese;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", false, "plain"},
      {"\x8A", false, "\xC3\xA4"},
      {"\x82\xA0", true, "\xE3\x81\x82"},                       // hiragana a
      {"\x82", true, kMacRomanReadFailed},                      // a lead byte alone
      {std::string(200, '\x8A'), false, kMacRomanWriteFailed},  // 400 bytes of UTF-8
      {"", false, ""},
  };
  // Any failure answers a fixed failure text instead of partial output. This includes output that
  // grows too long, as 200 characters that each become two bytes show.
  for (const Case& c : cases) EXPECT_EQ(c.expected, macRomanToUTF8(c.text, c.japanese));
  // The display helper has its own failure text for the same lone lead byte.
  EXPECT_EQ(kAccountingShowFailed, AccountingDisplayText("\x82", true));
}

TEST_F(AccountingPopupTest, WindowFieldsMapToTheirRowAcrossTheFiveLayouts) {
  // As the cases show, a name is popupJobNoteVal or popupJobNoteSec followed by two digits, the
  // layout (1 to 5) and then the row, which may not exceed the layout's number. Anything else maps
  // to 0: Val23 asks for row 3 of layout 2, and Val61 names no layout.
  const std::map<std::string, int> cases = {{"popupJobNoteVal11", 1},
                                            {"popupJobNoteSec11", 1},
                                            {"popupJobNoteVal32", 2},
                                            {"popupJobNoteSec55", 5},
                                            {"popupJobNoteVal51", 1},
                                            {"popupJobNoteVal23", 0},
                                            {"popupJobNoteVal61", 0},
                                            {"popupJobNoteVal1", 0},
                                            {"popupJobNoteKey11", 0},
                                            {"popupJobNoteVal111", 0},
                                            {"", 0}};
  for (const auto& [name, row] : cases) EXPECT_EQ(row, AccountingFieldRow(name)) << name;
}

TEST_F(AccountingPopupTest, TheRecordIsReadAndWrittenOnlyThroughTheUsersOwnEntry) {
  struct Case {
    const char* name;
    std::string ppd;
    std::string message;
    int answer;
    std::string text;
  };
  // Read answers 0 and the text only for the user's own string entry, and an empty message also
  // answers 0. A missing destination PPD, an unreadable or non-dictionary message, or only other
  // users' entries answer 1. In every case the stale text is cleared.
  const Case cases[] = {
      {"no destination PPD", "", "<dict><key>alice</key><string>x</string></dict>", 1, ""},
      {"empty message", "/q.ppd", "", 0, ""},
      {"unreadable message", "/q.ppd", "<dict><key>alice", 1, ""},
      {"no dictionary", "/q.ppd", "<string>x</string>", 1, ""},
      {"only another user's entry", "/q.ppd", "<dict><key>bob</key><string>b</string></dict>", 1,
       ""},
      {"own entry", "/q.ppd",
       "<dict><key>alice</key><string>110k</string><key>bob</key><string>b</string></dict>", 0,
       "110k"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_.ppd = c.ppd;
    store_.message = c.message;
    std::string text = "stale";
    EXPECT_EQ(c.answer, QZPDEDataRead("PopupJnData", text));
    EXPECT_EQ(c.text, text);
  }

  store_.ppd = "";
  store_.sends = 0;
  // Without a destination PPD, a write answers 1 and sends nothing.
  EXPECT_EQ(1, QZPDEDataWrite("PopupJnData", "new"));
  EXPECT_EQ(0, store_.sends);
  store_.ppd = "/q.ppd";
  store_.message = "<dict><key>bob</key><string>b</string></dict>";
  // A write sets the user's entry and keeps the other users' entries in the same message.
  EXPECT_EQ(0, QZPDEDataWrite("PopupJnData", "new"));
  EXPECT_EQ("new", store_.EntryOf("alice"));
  EXPECT_EQ("b", store_.EntryOf("bob"));
  store_.message = "garbage";
  // Even over an unreadable message the write succeeds, and the user's entry reads back.
  EXPECT_EQ(0, QZPDEDataWrite("PopupJnData", "again"));
  EXPECT_EQ("again", store_.EntryOf("alice"));
}

}  // namespace
