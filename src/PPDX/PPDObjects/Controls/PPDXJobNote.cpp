/*
 * Implements a job note control: a text typed by the user that becomes a PostScript fragment in
 * the job. The text lives as a CString in notes_, with a platform string copy in notesCF_ used for
 * presets. Every path that changes the text through SetNotes, SetUTF8Notes,
 * SetCurrentControlWithCFString or Restore also clears the cached fragment in pdl_ through
 * DropBody, so the next PostScript call rebuilds it. Incoming text from typing, presets and stored
 * settings is checked with CheckText against the PPD's length and flags. Each constructor acquires
 * the shared JobNoteConverter and the destructor releases it, keeping the two paired.
 */
#include "PPDX/PPDObjects/Controls/PPDXJobNote.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "PPDX/PPDObjects/Controls/PPDXControlStore.h"
#include "PPDX/PPDObjects/Controls/PPDXJobNoteConverter.h"
#include "PPDX/PPDObjects/Controls/PPDXPopupControlFlags.h"
#include "PPDX/PPDObjects/Controls/SettingsStrings.h"
#include "foundation/EncodingSwitches.h"
#include "platform/Log.h"
#include "security/PresetStringCipher.h"

// Read by ResetToDefaultValue: when set, a popup note can reset to an empty default.
bool gPopupJobNotesDefaultsButton = false;

namespace {

// Longer texts go into the body cut to their first 511 bytes; the
// %%BeginFeature line still carries the whole text.
constexpr size_t kLongestBodyText = 512;
constexpr size_t kCutBodyText = 511;

// Returns null for a null text or a failed allocation, so callers treat both as no text.
std::unique_ptr<CString> CopyText(const char* text) {
  if (!text) return nullptr;
  return std::unique_ptr<CString>(new (std::nothrow) CString(text));
}

// The platform string of a note's text in the system encoding.
CFString SystemString(const CString* text) {
  // A null CString, or one holding no buffer, gives the null string.
  if (!text || !static_cast<const char*>(*text)) return CFString();
  return CFString::CreateWithCString(*text, GetApplicationTextEncoding());
}

// These menus keep their preset values in the clear.
bool PlainPresetKeyword(const char* keyword) {
  if (!keyword) return false;
  // Matches the keyword exactly; any other keyword has its preset value enciphered.
  for (const char* k : {"*QZSimulation", "*QZOutProfile", "*QZRGBOverride", "*QZControlBar"})
    if (std::strcmp(keyword, k) == 0) return true;
  return false;
}

}  // namespace

PPDXJobNote::PPDXJobNote() {
  SetType(kJobNoteControl);
  JobNoteConverter::Acquire(nullptr);
}

PPDXJobNote::PPDXJobNote(const char* keyword, CFString userName, PointerList& flags,
                         unsigned char* psData, long psLength, CString* notes,
                         const CString* language, bool visible, long maxLength,
                         const JobNoteFlag& jobNoteFlags, long minLength)
    : PPDXControl(keyword, std::move(userName), flags, psData, psLength, visible, nullptr),
      notes_(notes),
      maxLength_(maxLength),
      minLength_(minLength),
      jobNoteFlags_(jobNoteFlags) {
  SetType(kJobNoteControl);
  // notesCF_ comes from the PPD text here and from stored settings in the other constructor, so
  // both give the same preset string.
  notesCF_ = SystemString(notes_.get());
  // The PPD text is also the default that ResetToDefaultValue returns to.
  if (notes_) defaultNotes_ = CopyText(*notes_);
  JobNoteConverter::Acquire(language);
}

PPDXJobNote::PPDXJobNote(Settings& settings, int id, const CString* language)
    : PPDXControl(settings, id, nullptr) {
  SetType(kJobNoteControl);
  notes_ = GetSettingsString(settings, kJobNoteTextTag, id);
  defaultNotes_ = GetSettingsString(settings, kJobNoteDefaultTextTag, id);
  ReadStoreInt64(settings, kJobNoteMaxLengthTag, id, maxLength_);
  ReadStoreInt64(settings, kJobNoteMinLengthTag, id, minLength_);
  int32_t word = 0;
  // Fields keep their defaults when a tag is missing.
  if (ReadStoreInt32(settings, kJobNoteFlagsTag, id, word) == kSettingsNoErr)
    jobNoteFlags_ = static_cast<JobNoteFlag>(word);
  int32_t on = 0;
  if (ReadStoreInt32(settings, kJobNoteOnTag, id, on) == kSettingsNoErr) notesOn_ = on ? 1 : 0;
  // The same source as a note read from the PPD, so that a rebuilt note
  // gives the same preset value.
  notesCF_ = SystemString(notes_.get());
  JobNoteConverter::Acquire(language);
}

PPDXJobNote::~PPDXJobNote() {
  JobNoteConverter::Release();
}

bool PPDXJobNote::OkayToDisplay(const _DISPLAY_OPTIONS_& option) const {
  // For these two options visibility decides; for any other option the note is displayed.
  if (option == kDisplayVisibleWithParent || option == kDisplayIncludeOrphans) return IsVisible();
  return true;
}

int16_t PPDXJobNote::Save(Settings& settings, const int& id) {
  int16_t status = PPDXControl::Save(settings, id);
  if (status != kSettingsNoErr) return status;
  // A one-byte marker is added for every saved note, even one with no text.
  const uint8_t marker = 1;
  if ((status = settings.Add(kJobNoteMarkerTag, id, &marker, 1)) != kSettingsNoErr) return status;
  // Empty texts are not written, so a note saved with no text restores with none.
  if (notes_ && !notes_->Empty()) {
    if ((status = WriteStoreText(settings, kJobNoteTextTag, id, *notes_)) != kSettingsNoErr)
      return status;
  }
  if (defaultNotes_ && !defaultNotes_->Empty()) {
    if ((status = WriteStoreText(settings, kJobNoteDefaultTextTag, id, *defaultNotes_)) !=
        kSettingsNoErr)
      return status;
  }
  // Length limits are written as 8 bytes each; the flags and the on state are written as 4 bytes.
  if ((status = settings.Add(kJobNoteMaxLengthTag, id, &maxLength_, 8)) != kSettingsNoErr)
    return status;
  if ((status = settings.Add(kJobNoteMinLengthTag, id, &minLength_, 8)) != kSettingsNoErr)
    return status;
  const int32_t word = static_cast<int32_t>(jobNoteFlags_);
  if ((status = settings.Add(kJobNoteFlagsTag, id, &word, 4)) != kSettingsNoErr) return status;
  return settings.Add(kJobNoteOnTag, id, &notesOn_, 4);
}

int16_t PPDXJobNote::Restore(Settings& settings, int id) {
  // The old text is kept so it can be put back if the stored text fails the check.
  std::unique_ptr<CString> kept = std::move(notes_);
  notes_ = GetSettingsString(settings, kJobNoteTextTag, id);
  // Stored settings are outside input too: a text this note would refuse
  // when typed keeps the text it had.
  if (notes_ && CheckText(CopyNotes()).fault != JobNoteTextFault::kNone) notes_ = std::move(kept);
  // The cached body carries the old text; the next job must carry the new one.
  DropBody();
  // Always reports success, even when the stored text was refused.
  return 0;
}

void PPDXJobNote::DropBody() {
  // Clearing the length along with the buffer keeps PostScript from pairing a stale length with no
  // body.
  pdl_.reset();
  pdlLength_ = 0;
}

const char* PPDXJobNote::GetNotes() const {
  return notes_ ? static_cast<const char*>(*notes_) : nullptr;
}

void PPDXJobNote::SetNotes(const char* text) {
  notes_ = CopyText(text);
  DropBody();
}

bool PPDXJobNote::SetUTF8Notes(const CFString& text) {
  if (text.IsNull()) {
    // A null text clears the note without a check.
    notes_.reset();
  } else {
    if (CheckText(text).fault != JobNoteTextFault::kNone) return false;
    std::string utf8 = text.UTF8();
    notes_ = CopyText(utf8.c_str());
  }
  DropBody();
  return true;
}

const char* PPDXJobNote::GetDefaultNotes() const {
  return defaultNotes_ ? static_cast<const char*>(*defaultNotes_) : nullptr;
}

void PPDXJobNote::SetDefaultNotes(const char* text) {
  defaultNotes_ = CopyText(text);
}

CFString PPDXJobNote::CopyNotes() const {
  const char* text = GetNotes();
  if (!text || !*text) return CFSTR("");
  TextEncoding encoding = GetApplicationTextEncoding();
  // Japanese notes are read as Shift JIS, and with gQZUTF8Version 5 or above as UTF-8; otherwise
  // the system encoding is used.
  if (gPopupJobNotesLangIsJapanese)
    encoding = kTextEncodingShiftJIS;
  else if (gQZUTF8Version >= 5)
    encoding = kTextEncodingUTF8;
  CFString result = CFString::CreateWithCString(text, encoding);
  // Bytes that are not valid in that encoding are read in the system one
  // rather than losing the text.
  if (result.IsNull()) result = CFString::CreateWithCString(text, GetApplicationTextEncoding());
  // Never returns the null string.
  return result.IsNull() ? CFSTR("") : result;
}

CFString PPDXJobNote::CopyCurrentControlValueString() {
  return CopyNotes();
}

void PPDXJobNote::SetCurrentControlWithCFString(const CFString& text) {
  // A refused text leaves the note, its platform string and the cached body unchanged.
  if (text.IsNull() || CheckText(text).fault != JobNoteTextFault::kNone) return;
  notesCF_ = text;
  DropBody();
  auto converted = std::unique_ptr<CString>(new (std::nothrow) CString());
  if (converted) *converted = text;
  notes_ = std::move(converted);
}

bool PPDXJobNote::IsPopupJN() const {
  if (!Has(kJobNotePopupJN)) return false;
  // Logs only for the first popup note found, through the shared flag.
  if (!gPopupJobNotesFoundOne) {
    gPopupJobNotesFoundOne = true;
    myNSLogC("At least one PUJN found !!!!!!!!");
  }
  return true;
}

void PPDXJobNote::ResetToDefaultValue() {
  // Before initializing ends, or once a popup note has been found, a popup note with the defaults
  // flag set gets an empty default. Otherwise the stored default is copied back as it is.
  const bool plainReset = gPopupJobNotesDoneInitializing && !gPopupJobNotesFoundOne;
  if (!plainReset && gPopupJobNotesDefaultsButton && IsPopupJN()) SetDefaultNotes("");
  SetNotes(GetDefaultNotes());
}

// Chooses the comment line by role: password lines for the two member modes, custom lines for
// three keywords, and an empty option marker for any other. A string allocation failure clears the
// cache and returns 0.
long PPDXJobNote::BuildPDLString(const char* text) {
  const std::string_view v = text ? text : "";
  const char* k = Keyword();
  std::string body;
  try {
    if (Resume()) {
      body.append("%%PersPassword: ").append(v).append("\n");
    } else if (IsMember()) {
      body.append("%%DeptPassword: ").append(v).append("\n");
    } else if (k && std::strcmp(k, "*Notes1") == 0) {
      body.append("%%QZVCustom1: ").append(v).append("\n");
    } else if (k && std::strcmp(k, "*Notes2") == 0) {
      body.append("%%QZVCustom2: ").append(v).append("\n");
    } else if (k && std::strcmp(k, "*Instruc") == 0) {
      body.append("%%QZVCustom3: ").append(v).append("\n");
    } else {
      body = "%%EmptyOption\n\n";
    }
  } catch (const std::bad_alloc&) {
    DropBody();
    return 0;
  }
  // body always holds at least one line, so the buffer is never zero bytes. On a failed
  // allocation, pdl_ is left cleared and 0 is returned.
  auto* buffer = static_cast<unsigned char*>(std::malloc(body.size()));
  pdl_.reset(buffer);
  pdlLength_ = 0;
  if (!buffer) return 0;
  std::memcpy(buffer, body.data(), body.size());
  pdlLength_ = static_cast<int64_t>(body.size());
  return static_cast<long>(pdlLength_);
}

long PPDXJobNote::PostScript(unsigned char* buffer) {
  const char* text = GetNotes();
  // With no text or no keyword, nothing is written.
  if (!text || !*text || !Keyword()) return 0;
  if (!pdl_) {
    const size_t length = std::strlen(text);
    std::string v;
    try {
      // Texts above 512 bytes are cut to 511: a 600-byte text puts 511 bytes in the body, while a
      // text of exactly 512 bytes stays whole.
      v.assign(text, length > kLongestBodyText ? kCutBodyText : length);
    } catch (const std::bad_alloc&) {
      // When the text cannot be copied, output is generated from the full text with no body.
      return GeneratePSOutputData(buffer, nullptr, 0, text, true);
    }
    // A PPD fragment is filled in with Inject; without one, BuildPDLString makes the body.
    if (PSData() && PSLength() > 0) {
      unsigned char* out = nullptr;
      long bodyLength = Inject(Keyword(), PSData(), PSLength(), v.c_str(), out);
      pdl_.reset(out);
      // A failed Inject leaves no body and a zero length.
      pdlLength_ = out ? bodyLength : 0;
    } else {
      BuildPDLString(v.c_str());
    }
  }
  // The full, uncut text is passed alongside the cached body.
  return GeneratePSOutputData(buffer, pdl_.get(), static_cast<long>(pdlLength_), text, true);
}

CFString PPDXJobNote::CopyPresetValueString() {
  return QZCFCreateEncryptedString(notesCF_, CFSTR(kJobNotePresetPassPhrase));
}

void PPDXJobNote::SetPresetValueString(const CFString& text) {
  // These keywords store their preset in the clear, so the value is applied without deciphering.
  if (PlainPresetKeyword(Keyword())) {
    SetCurrentControlWithCFString(text);
    return;
  }
  // A value that does not decipher gives the null string, which leaves the
  // note as it was.
  SetCurrentControlWithCFString(QZCFCreateDecryptedString(text, CFSTR(kJobNotePresetPassPhrase)));
}

JobNoteTextCheck PPDXJobNote::CheckText(const CFString& text) const {
  if (text.IsNull()) return {};
  // A PPD that gives no length (0) sets no limit.
  const long limit = MaxLength() > 0 ? MaxLength() : -1;
  // The text is passed to the check as UTF-32.
  const std::u32string wide = text.UTF32();
  return CheckJobNoteText(jobNoteFlags_, limit, wide);
}
