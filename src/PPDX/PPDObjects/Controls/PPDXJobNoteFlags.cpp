/*
 * Maps PPD flag words to bits of the job-note flag word and applies a note's text rules.
 * JobNoteAcceptsCharacter judges one typed character and JobNoteNumericTextInvalidAt a whole
 * numeric text. CheckJobNoteText chains four checks into one verdict: control characters, length,
 * each character, then the numeric rule. JobNoteCutToMaxLength trims to the same UTF-16 limit the
 * length check counts. All of these are plain functions of the flags and the text.
 */
#include "PPDX/PPDObjects/Controls/PPDXJobNoteFlags.h"

#include <cstring>
#include <string>

// Entries run in bit order: entry i holds bit 1 << i, from Alpha (0x1) to PopupJN (0x2000000).
// Words are matched exactly, so the PPD must spell each word as written here.
const JobNoteFlagEntry kJobNoteFlagTable[kJobNoteFlagCount] = {
    {kJobNoteAlpha, "Alpha"},
    {kJobNoteNumeric, "Numeric"},
    {kJobNoteDecimal, "Decimal"},
    {kJobNoteRequired, "Required"},
    {kJobNoteRemembered, "Remembered"},
    {kJobNotePassword, "Password"},
    {kJobNoteAlwaysDisplay, "AlwaysDisplay"},
    {kJobNoteResume, "Resume"},
    {kJobNoteMember, "Member"},
    {kJobNoteOnOffSwitch, "OnOfSwitch"},
    {kJobNoteLengthReq, "LengthReq"},
    {kJobNoteSecPrint, "SecPrint"},
    {kJobNoteCommand, "Command"},
    {kJobNoteSpace, "Space"},
    {kJobNoteNegative, "Negative"},
    {kJobNoteEncrypt, "Encrypt"},
    {kJobNoteMultiSpace, "MultiSpace"},
    {kJobNoteMultiComma, "MultiComma"},
    {kJobNoteLCD, "LCD"},
    {kJobNoteHyphen, "Hyphen"},
    {kJobNoteTwoCharField, "TwoCharField"},
    {kJobNoteNoComma, "NoComma"},
    {kJobNoteMinLength, "MinLength"},
    {kJobNoteUTF8, "UTF8"},
    {kJobNoteAESEncrypt, "AESEncrypt"},
    {kJobNotePopupJN, "PopupJN"},
};

int JobNoteFlagIndex(const char* word) {
  // A null word is never found; otherwise a linear, case-sensitive strcmp search where the first
  // match wins.
  if (!word) return -1;
  for (size_t i = 0; i < kJobNoteFlagCount; ++i)
    if (std::strcmp(kJobNoteFlagTable[i].word, word) == 0) return static_cast<int>(i);
  return -1;
}

JobNoteFlag JobNoteFlagForWord(const char* word) {
  int index = JobNoteFlagIndex(word);
  // No entry carries flag 0, so 0 always means a word outside the table.
  return index < 0 ? 0 : kJobNoteFlagTable[index].flag;
}

namespace {

bool IsDigit(char32_t c) {
  return c >= U'0' && c <= U'9';
}
bool IsLetter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}
bool Has(JobNoteFlag flags, JobNoteFlag bit) {
  return (flags & bit) != 0;
}

}  // namespace

bool JobNoteIsAnyText(JobNoteFlag flags) {
  return (flags & kJobNoteCharacterMask) == 0;
}

bool JobNoteAcceptsCharacter(JobNoteFlag flags, char32_t c) {
  // LCD fields take a fixed set, whatever else is flagged.
  if (Has(flags, kJobNoteLCD))
    return IsDigit(c) || IsLetter(c) || c == U',' || c == U'-' || c == U'.' || c == U'_';
  // Decimal turns off the comma of MultiComma and the space of MultiSpace, but Decimal itself
  // admits digits, comma and period. So with Decimal|MultiSpace a space is refused while "1,5"
  // passes.
  const bool decimal = Has(flags, kJobNoteDecimal);
  return JobNoteIsAnyText(flags) || (Has(flags, kJobNoteMultiComma) && c == U',' && !decimal) ||
         (Has(flags, kJobNoteMultiSpace) && c == U' ' && !decimal) ||
         (Has(flags, kJobNoteHyphen) && c == U'-') || (Has(flags, kJobNoteNumeric) && IsDigit(c)) ||
         (Has(flags, kJobNoteAlpha) && IsLetter(c)) ||
         (Has(flags, kJobNoteNegative) && c == U'-') || (Has(flags, kJobNoteSpace) && c == U' ') ||
         (decimal && (IsDigit(c) || c == U'.' || c == U','));
}

bool JobNoteIsNumericText(JobNoteFlag flags) {
  // Alpha turns the numeric whole-text check off even when Numeric is set.
  return Has(flags, kJobNoteNumeric) && !Has(flags, kJobNoteAlpha);
}

long JobNoteNumericTextInvalidAt(JobNoteFlag flags, std::u32string_view text) {
  if (!JobNoteIsNumericText(flags)) return -1;
  const bool comma = Has(flags, kJobNoteMultiComma);
  const bool hyphen = Has(flags, kJobNoteHyphen);
  // The scan runs backwards, so the index reported is the last offender: under Numeric alone
  // "12a4b" gives 4, not 2, and with Hyphen "1-2" gives -1.
  for (size_t i = text.size(); i-- > 0;) {
    char32_t c = text[i];
    if (IsDigit(c) || (comma && c == U',') || (hyphen && c == U'-')) continue;
    return static_cast<long>(i);
  }
  return -1;
}

long JobNoteNumericTextInvalidAt(JobNoteFlag flags, const CFString& text) {
  if (text.IsNull()) return -1;
  std::u32string wide = text.UTF32();
  return JobNoteNumericTextInvalidAt(flags, std::u32string_view(wide));
}

CFString JobNoteCutToMaxLength(const CFString& text, long maxLength) {
  if (text.IsNull() || maxLength < 0 || text.Length() <= static_cast<size_t>(maxLength))
    return text;
  size_t cut = static_cast<size_t>(maxLength);
  // A high surrogate at the cut would leave half a character behind.
  if (cut > 0 && (text.Units()[cut - 1] & 0xFC00) == 0xD800) --cut;
  return CFString(text.Units().substr(0, cut));
}

JobNoteTextCheck CheckJobNoteText(JobNoteFlag flags, long maxLength, std::u32string_view text) {
  // Control characters are checked first, so a text that is both too long and holds a tab is
  // reported as kControlCharacter at the tab's index.
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] < 0x20 || text[i] == 0x7F)
      return {JobNoteTextFault::kControlCharacter, static_cast<long>(i)};
  if (maxLength >= 0) {
    long units = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      // Code points above U+FFFF count two, matching UTF-16 length. With maxLength 2, "a" then
      // U+1F600 reaches 3 units and reports kTooLong at position 1, a code-point index.
      units += text[i] > 0xFFFF ? 2 : 1;
      if (units > maxLength) return {JobNoteTextFault::kTooLong, static_cast<long>(i)};
    }
  }
  for (size_t i = 0; i < text.size(); ++i)
    if (!JobNoteAcceptsCharacter(flags, text[i]))
      return {JobNoteTextFault::kCharacter, static_cast<long>(i)};
  long numeric = JobNoteNumericTextInvalidAt(flags, text);
  if (numeric >= 0) return {JobNoteTextFault::kNumeric, numeric};
  return {};
}

const char* JobNoteTextFaultMessage(JobNoteTextFault fault) {
  switch (fault) {
    case JobNoteTextFault::kNone:
      return "";
    case JobNoteTextFault::kControlCharacter:
      return "the text holds a control character (line break, tab or other)";
    case JobNoteTextFault::kTooLong:
      return "the text is longer than the field allows";
    case JobNoteTextFault::kCharacter:
      return "the text holds a character the field does not accept";
    case JobNoteTextFault::kNumeric:
      return "the text is not a number the field accepts";
  }
  // Reached only for a value outside the listed enumerators, such as one produced by a cast.
  return "the text is not accepted";
}
