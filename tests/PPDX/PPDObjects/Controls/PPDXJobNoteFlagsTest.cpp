/*
 * Tests the job-note flag table and the text rules built on it: the mapping from PPD flag words to
 * bits, which flags restrict characters, the per-character rule, the numeric-text check, the
 * length cut, and the whole-text check with its messages. Most rules run through a table of cases
 * whose last field is printed on failure, so a failing row names itself. The whole-text check must
 * report faults in a fixed order: control characters, then length, then refused characters, then
 * numeric text.
 */
#include "PPDX/PPDObjects/Controls/PPDXJobNoteFlags.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Entry i must hold the bit 1 << i, and looking its word up must give i back. The table's order
// alone therefore defines every bit, and reordering it changes every stored flag value.
TEST(JobNoteFlagTable, WordsMapToTheirBitInTableOrder) {
  for (size_t i = 0; i < kJobNoteFlagCount; ++i) {
    EXPECT_EQ(kJobNoteFlagTable[i].flag, JobNoteFlag{1} << i) << kJobNoteFlagTable[i].word;
    EXPECT_EQ(JobNoteFlagIndex(kJobNoteFlagTable[i].word), static_cast<int>(i));
  }
  // Lookup is exact and case-sensitive. Only the PPD's own spelling maps, while the correct
  // English spelling, a lower-case word and a null word all give 0.
  EXPECT_EQ(JobNoteFlagForWord("OnOfSwitch"), kJobNoteOnOffSwitch);  // the PPD's own spelling
  EXPECT_EQ(JobNoteFlagForWord("PopupJN"), 0x2000000u);
  EXPECT_EQ(JobNoteFlagForWord("popupjn"), 0u);  // exact comparison
  EXPECT_EQ(JobNoteFlagForWord("OnOffSwitch"), 0u);
  EXPECT_EQ(JobNoteFlagForWord(nullptr), 0u);
  // Pins the mask of character-restricting flags, so adding a flag to it or reordering the table
  // fails here.
  EXPECT_EQ(kJobNoteCharacterMask, 0x36007u);
}

// A note takes any text only when none of its flags is in the character mask. Password, encrypt,
// hyphen and LCD do not restrict by themselves.
TEST(JobNoteFlagTable, AnyTextOnlyWithoutCharacterFlags) {
  EXPECT_TRUE(JobNoteIsAnyText(0));
  // Flags that say nothing about characters keep any text.
  EXPECT_TRUE(JobNoteIsAnyText(kJobNotePassword | kJobNoteEncrypt | kJobNoteHyphen | kJobNoteLCD));
  for (JobNoteFlag f : {kJobNoteAlpha, kJobNoteNumeric, kJobNoteDecimal, kJobNoteSpace,
                        kJobNoteNegative, kJobNoteMultiSpace, kJobNoteMultiComma})
    EXPECT_FALSE(JobNoteIsAnyText(f)) << f;
}

// One row of the character table: the flags, one code point, whether it must be accepted, and the
// reason printed on failure.
struct CharCase {
  JobNoteFlag flags;
  char32_t c;
  bool accepted;
  const char* why;
};

// Hyphen and negative only add '-' to an already restricted set. Decimal accepts ',' on its own
// but switches multi-space off, though not space. LCD replaces every other rule, so even the space
// flag does not admit a blank there. Letters count only in ASCII.
TEST(JobNoteCharacterRule, Table) {
  const CharCase cases[] = {
      {kJobNoteNumeric, U'7', true, "numeric digit"},
      {kJobNoteNumeric, U'-', false, "numeric alone rejects a hyphen"},
      {kJobNoteNumeric, U'a', false, "numeric rejects letters"},
      {kJobNoteNumeric | kJobNoteNegative, U'-', true, "negative adds the hyphen"},
      {kJobNoteNumeric | kJobNoteHyphen, U'-', true, "hyphen adds the hyphen"},
      {kJobNoteHyphen, U'x', true, "hyphen alone is still any text"},
      {kJobNoteNumeric | kJobNoteHyphen, U'x', false, "hyphen does not open letters"},
      {kJobNoteDecimal | kJobNoteMultiComma, U',', true, "decimal itself accepts a comma"},
      {kJobNoteDecimal | kJobNoteMultiSpace, U' ', false, "decimal switches off multi-space"},
      {kJobNoteDecimal | kJobNoteMultiSpace | kJobNoteSpace, U' ', true,
       "space is not switched off"},
      {kJobNoteNumeric | kJobNoteMultiComma, U',', true, "multi-comma without decimal"},
      {kJobNoteNumeric | kJobNoteMultiSpace, U' ', true, "multi-space without decimal"},
      {kJobNoteDecimal, U'.', true, "decimal point"},
      {kJobNoteDecimal, U'5', true, "decimal digit"},
      {kJobNoteDecimal, U'e', false, "decimal rejects letters"},
      {kJobNoteAlpha, U'Q', true, "upper-case letter"},
      {kJobNoteAlpha, U'z', true, "lower-case letter"},
      {kJobNoteAlpha, U'1', false, "alpha rejects digits"},
      {kJobNoteAlpha, U'\u00e9', false, "letters are ASCII only"},
      {kJobNoteAlpha, U' ', false, "alpha rejects a blank"},
      {kJobNoteAlpha | kJobNoteSpace, U' ', true, "space accepts a blank"},
      {kJobNoteLCD, U'_', true, "LCD underscore"},
      {kJobNoteLCD, U'k', true, "LCD letters with alpha clear"},
      {kJobNoteLCD, U'.', true, "LCD point"},
      {kJobNoteLCD, U' ', false, "LCD rejects a blank"},
      {kJobNoteLCD | kJobNoteSpace, U' ', false, "LCD replaces every other rule"},
      {kJobNoteLCD, U'\u00e9', false, "LCD letters are ASCII only"},
      {0, U'\u00e9', true, "no character flags: anything"},
      {0, U'#', true, "no character flags: punctuation"},
      {kJobNotePassword, U'\U0001F600', true, "non-character flags: anything"},
  };
  for (const auto& c : cases) EXPECT_EQ(JobNoteAcceptsCharacter(c.flags, c.c), c.accepted) << c.why;
}

// One row of the numeric-text check: flags, text, and the expected index of the offending
// character, or -1 when none offends.
struct NumericCase {
  JobNoteFlag flags;
  std::u32string text;
  long invalidAt;
};

// Only numeric fields without alpha are checked, and the reported index is the last offender:
// "12a4b6" offends at 2 and 4, so 4 is expected. Negative admits no hyphen here, so "-12" fails at
// 0.
TEST(JobNoteNumericText, LastOffendingCharacter) {
  const NumericCase cases[] = {
      {kJobNoteNumeric, U"12345", -1},
      {kJobNoteNumeric, U"", -1},
      {kJobNoteNumeric, U"12a4b6", 4},  // the last offender, not the first
      {kJobNoteNumeric, U"1,2", 1},
      {kJobNoteNumeric | kJobNoteMultiComma, U"1,2", -1},
      {kJobNoteNumeric, U"1-2", 1},
      {kJobNoteNumeric | kJobNoteHyphen, U"1-2", -1},
      {kJobNoteNumeric | kJobNoteNegative, U"-12", 0},  // negative is no numeric-text rule
      {kJobNoteNumeric | kJobNoteAlpha, U"ab12", -1},   // alpha fields are not numeric text
      {kJobNoteDecimal, U"x", -1},                      // only Numeric fields are checked
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JobNoteNumericTextInvalidAt(c.flags, c.text), c.invalidAt);
  }
  // The CFString form behaves the same: an é between two digits fails at 1, and a null string
  // counts as valid.
  EXPECT_EQ(JobNoteNumericTextInvalidAt(kJobNoteNumeric, CFSTR("9\u00e99")), 1);
  EXPECT_EQ(JobNoteNumericTextInvalidAt(kJobNoteNumeric, CFString()), -1);
}

// The cut counts UTF-16 units. A limit of 0 leaves an empty string, a negative limit cuts nothing,
// and a null string stays null.
TEST(JobNoteNumericText, CutToMaxLength) {
  EXPECT_EQ(JobNoteCutToMaxLength(CFSTR("abcdef"), 4), CFSTR("abcd"));
  EXPECT_EQ(JobNoteCutToMaxLength(CFSTR("abc"), 4), CFSTR("abc"));
  EXPECT_EQ(JobNoteCutToMaxLength(CFSTR("abc"), 0), CFSTR(""));
  EXPECT_EQ(JobNoteCutToMaxLength(CFSTR("abc"), -1), CFSTR("abc"));
  EXPECT_TRUE(JobNoteCutToMaxLength(CFString(), 3).IsNull());
  // A cut inside a surrogate pair drops the whole character.
  EXPECT_EQ(JobNoteCutToMaxLength(CFSTR("a\U0001F600b"), 2), CFSTR("a"));
  EXPECT_EQ(JobNoteCutToMaxLength(CFSTR("a\U0001F600b"), 3), CFSTR("a\U0001F600"));
}

// One row of the whole-text check: flags, limit (-1 for none), text, expected fault, and the
// position where it was found.
struct TextCase {
  JobNoteFlag flags;
  long maxLength;
  std::u32string text;
  JobNoteTextFault fault;
  long position;
  const char* why;
};

TEST(JobNoteTextRule, ComposesTheTypingRulesInOrder) {
  using F = JobNoteTextFault;
  // Control characters are scanned over the whole text first, so "abcd\n" with a limit of 3
  // reports the line feed at 4, not too-long at 3. Length comes before characters, so "abc" in a
  // numeric note limited to 2 fails as too long at 2. For too-long, the position is the first unit
  // that does not fit.
  const TextCase cases[] = {
      {0, -1, U"", F::kNone, -1, "empty text"},
      {0, -1, U"Room 4.12 \u00e9\U0001F600", F::kNone, -1, "any text without character flags"},
      {0, -1, U"x\n%%EndComments", F::kControlCharacter, 1, "line feed"},
      {0, -1, U"x\r", F::kControlCharacter, 1, "carriage return"},
      {0, -1, U"a\tb", F::kControlCharacter, 1, "tab"},
      {0, -1, std::u32string(U"a\0b", 3), F::kControlCharacter, 1, "NUL inside the text"},
      {0, -1, U"ab\x7F", F::kControlCharacter, 2, "DEL"},
      {0, -1, U"\x1F", F::kControlCharacter, 0, "unit separator"},
      {0, 3, U"abcd\n", F::kControlCharacter, 4, "control characters before the length"},
      {0, 3, U"abc", F::kNone, -1, "at the limit"},
      {0, 3, U"abcd", F::kTooLong, 3, "one over: the first character that does not fit"},
      {0, 0, U"a", F::kTooLong, 0, "a zero limit takes nothing"},
      {0, 2, U"a\U0001F600", F::kTooLong, 1, "a pair counts two units, as the cut does"},
      {kJobNoteNumeric, 2, U"abc", F::kTooLong, 2, "the length before the characters"},
      {kJobNoteAlpha, -1, U"ab1c2", F::kCharacter, 2, "the first refused character"},
      {kJobNoteNumeric, -1, U"1234) print (", F::kCharacter, 4, "PostScript in a numeric note"},
      {kJobNoteNumeric | kJobNoteNegative, -1, U"-12", F::kNumeric, 0,
       "the character rule takes the hyphen, the numeric text does not"},
      {kJobNoteNumeric | kJobNoteMultiSpace, -1, U"1 2 3", F::kNumeric, 3,
       "numeric text reports its last offender"},
      {kJobNoteNumeric | kJobNoteHyphen | kJobNoteMultiComma, -1, U"1-2,3", F::kNone, -1,
       "hyphen and comma in numeric text"},
      {kJobNoteLCD, -1, U"AB_1.2", F::kNone, -1, "LCD set"},
  };
  for (const auto& c : cases) {
    const JobNoteTextCheck check = CheckJobNoteText(c.flags, c.maxLength, c.text);
    EXPECT_EQ(check.fault, c.fault) << c.why;
    EXPECT_EQ(check.position, c.position) << c.why;
  }
}

// No fault gives an empty line. Each real fault's message is longer than 10 characters and differs
// from every other fault's message.
TEST(JobNoteTextRule, EveryFaultHasItsOwnLine) {
  using F = JobNoteTextFault;
  EXPECT_STREQ(JobNoteTextFaultMessage(F::kNone), "");
  const F faults[] = {F::kControlCharacter, F::kTooLong, F::kCharacter, F::kNumeric};
  for (F a : faults) {
    EXPECT_GT(std::string(JobNoteTextFaultMessage(a)).size(), 10u);
    for (F b : faults)
      if (a != b) {
        EXPECT_STRNE(JobNoteTextFaultMessage(a), JobNoteTextFaultMessage(b));
      }
  }
}

}  // namespace
