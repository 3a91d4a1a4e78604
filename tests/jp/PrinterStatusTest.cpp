// The printer status page's model over tray and toner sections as the
// controller sends them (through the panel's own converters, as the page
// gets them), over nonsense sections, and the wait for an update.
#include "PrinterStatus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serverlink/SDMConverters.h"
#include "serverlink/SDMTestAllocator.h"

using jp::PrinterStatusSource;
using jp::StatusSection;
using jp::UpdateProgress;
using jp::UpdateWait;

namespace {

// Runs a section through the panel's GetTrayInfoToSDM converter with a test allocator, as the page
// would receive it, and turns the records into the page's list; the allocator is destroyed only
// after TraysFromRecords has built its result.
jp::StatusList<jp::TrayStatus> Trays(const std::wstring& section) {
  TestAllocator alloc;
  SDMTrayList* list = nullptr;
  // On a failed conversion the pointer is set back to null, so TraysFromRecords is handed no
  // records and reports the list as not available.
  if (!GetTrayInfoToSDM(section, alloc.Get(), &list)) list = nullptr;
  return jp::TraysFromRecords(list);
}

// The toner counterpart, going through GetTonerInfoToSDM and TonersFromRecords with the same
// failure handling.
jp::StatusList<jp::TonerStatus> Toners(const std::wstring& section) {
  TestAllocator alloc;
  SDMTonerList* list = nullptr;
  if (!GetTonerInfoToSDM(section, alloc.Get(), &list)) list = nullptr;
  return jp::TonersFromRecords(list);
}

}  // namespace

// A section is a count, then entries split by colons with fields split by "@"; for Tray 1 those
// are name, size, type, weight, colour, level, capacity and state, and the media text joins size,
// type, weight in g/m² and colour.
TEST(PrinterStatus, ShowsTraysAndTonersOfTheController) {
  const auto trays = Trays(
      L"3:Tray 1@A4@Plain@80@White@75@550@Ready@EMPTY:Bypass@@EMPTY:"
      L"High Capacity@SRA3@Heavy@EMPTY@EMPTY@100%@3000@Ready@Cover Stock\n");
  ASSERT_TRUE(trays.available);
  ASSERT_EQ(trays.entries.size(), 3u);
  EXPECT_EQ(trays.leftOut, 0u);
  const jp::TrayStatus& first = trays.entries[0];
  EXPECT_EQ(first.name, "Tray 1");
  EXPECT_EQ(first.media, "A4, Plain, 80 g/m\u00B2, White");
  EXPECT_EQ(first.capacity, "550 sheets");
  EXPECT_EQ(first.state, "Ready");
  EXPECT_EQ(first.level, 75);
  // A tray the controller knows only by name: every other figure unknown.
  const jp::TrayStatus& bypass = trays.entries[1];
  EXPECT_EQ(bypass.name, "Bypass");
  EXPECT_EQ(bypass.media, jp::kNotAvailable);
  EXPECT_EQ(bypass.state, jp::kNotAvailable);
  EXPECT_EQ(bypass.level, -1);
  EXPECT_EQ(jp::LevelText(bypass.level), jp::kNotAvailable);
  // High Capacity's weight and colour are EMPTY and are left out of the media text, and "100%"
  // reads as level 100.
  EXPECT_EQ(trays.entries[2].media, "SRA3, Heavy");
  EXPECT_EQ(trays.entries[2].level, 100);

  // Toner fields here run colour, level, another figure, then state; Black stops after its level,
  // so its state is not available.
  const auto toners = Toners(L"2:Cyan@62@24000@OK@TC-750C:Black@90");
  ASSERT_TRUE(toners.available);
  ASSERT_EQ(toners.entries.size(), 2u);
  EXPECT_EQ(toners.entries[0].colour, "Cyan");
  EXPECT_EQ(toners.entries[0].level, 62);
  EXPECT_EQ(jp::LevelText(toners.entries[0].level), "62 %");
  EXPECT_EQ(toners.entries[0].state, "OK");
  EXPECT_EQ(toners.entries[1].state, jp::kNotAvailable);  // "NULL" from the converter
}

// Every case must leave both lists not available and empty: no count, no entries, a count beyond
// the entries or below zero, entries holding only N/A, EMPTY or blanks, control characters only,
// or code units that are no characters (a lone surrogate and a value past the last Unicode code
// point).
TEST(PrinterStatus, NonsenseSectionsAreNotAvailable) {
  const std::wstring bad(1, static_cast<wchar_t>(0xD800));
  const std::wstring past(1, static_cast<wchar_t>(0x110000));
  const struct {
    const char* what;
    std::wstring section;
  } cases[] = {
      {"empty section", L""},
      {"no entries", L"0:"},
      {"no count", L"Tray 1@A4@Plain"},
      {"count beyond the entries", L"99999999:Tray 1@A4"},
      {"negative count", L"-1:Tray 1@A4"},
      {"entries without one known field", L"2:@@@@@@@@:N/A@N/A@EMPTY@EMPTY@EMPTY@N/A"},
      {"control characters only", L"1:\x01\x02@\x7f@\x1b[2J"},
      {"no characters at all", L"1:" + bad + L"@" + past + L"@" + past},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto trays = Trays(c.section);
    EXPECT_FALSE(trays.available);
    EXPECT_TRUE(trays.entries.empty());
    EXPECT_FALSE(Toners(c.section).available);
  }
  // No records at all (the callback answered no data), and a count without
  // its array.
  EXPECT_FALSE(jp::TraysFromRecords(nullptr).available);
  EXPECT_FALSE(jp::TonersFromRecords(nullptr).available);
  // A record list that claims five records but carries a null array must not be read.
  SDMTrayList noArray{5, nullptr};
  EXPECT_FALSE(jp::TraysFromRecords(&noArray).available);
}

// A level must be a whole number from 0 to 100, with blanks and a percent sign around it allowed,
// so " 42 % " gives 42; out of range, exponent form, letters, an inner blank or nothing give -1
// while the rest of the entry still shows.
TEST(PrinterStatus, NonsenseFieldsAreNotAvailableAndTheRestShows) {
  const struct {
    std::wstring level;
    int expected;
  } levels[] = {{L"0", 0},    {L"100", 100}, {L" 42 % ", 42}, {L"101", -1}, {L"-5", -1},
                {L"1e3", -1}, {L"abc", -1},  {L"4 2", -1},    {L"", -1}};
  for (const auto& c : levels) {
    SCOPED_TRACE(std::string(c.level.begin(), c.level.end()));
    const auto toners = Toners(L"1:Cyan@" + c.level + L"@24000@OK");
    ASSERT_TRUE(toners.available);
    EXPECT_EQ(toners.entries[0].level, c.expected);
    EXPECT_EQ(toners.entries[0].colour, "Cyan");
  }
  // A field with a control character or a value that is no character shows
  // as not available, never as the raw bytes; a long field is cut.
  const auto trays =
      Trays(L"2:Tray\x1b[31m 1@A4@Plain@80@White@50:" + std::wstring(1, wchar_t(0xDFFF)) + L"@" +
            std::wstring(5000, L'A') + L"@@@@@@Ready");
  ASSERT_TRUE(trays.available);
  EXPECT_EQ(trays.entries[0].name, jp::kNotAvailable);
  EXPECT_EQ(trays.entries[0].level, 50);
  EXPECT_EQ(trays.entries[1].name, jp::kNotAvailable);
  EXPECT_EQ(trays.entries[1].media, std::string(jp::kMaxStatusField, 'A'));
  EXPECT_EQ(trays.entries[1].state, "Ready");
}

// Only the first kMaxStatusEntries toners are kept, in order, and leftOut counts the rest; ending
// at "Toner 63" means entries 0 to 63 are kept.
TEST(PrinterStatus, HugeSectionsAreCappedAndSayWhatTheyLeftOut) {
  const size_t n = 100000;
  std::wstring section = std::to_wstring(n);
  for (size_t i = 0; i < n; ++i) section += L":Toner " + std::to_wstring(i) + L"@50";
  const auto toners = Toners(section);
  ASSERT_TRUE(toners.available);
  EXPECT_EQ(toners.entries.size(), jp::kMaxStatusEntries);
  EXPECT_EQ(toners.leftOut, n - jp::kMaxStatusEntries);
  EXPECT_EQ(toners.entries.back().colour, "Toner 63");
}

namespace {

// A panel side that answers an update after `answerAfter` polls with
// `answer`, refuses the request when told to, and counts the stops.
struct FakePanel {
  bool refuse = false;
  int answerAfter = 0;
  UpdateProgress answer = UpdateProgress::kArrived;
  int polls = 0;
  int stops = 0;
  std::vector<StatusSection> requested;

  // The callbacks capture this, so the panel must outlive the source and any wait that uses it;
  // polls answer kWaiting until their count exceeds answerAfter.
  PrinterStatusSource Source() {
    PrinterStatusSource s;
    s.requestUpdate = [this](StatusSection section) {
      requested.push_back(section);
      return !refuse;
    };
    s.pollUpdate = [this](StatusSection) {
      return ++polls > answerAfter ? answer : UpdateProgress::kWaiting;
    };
    s.stopUpdate = [this](StatusSection) { ++stops; };
    return s;
  }
};

}  // namespace

// Start makes the first poll, so with answerAfter 3 the wait arrives on the third Poll; a refused
// request ends with no stop call, a failure or a timeout stops once, a clock earlier than the
// start counts as timed out, and each case asks for the section exactly once.
TEST(PrinterStatus, UpdateWaitEndsInEveryWayOnce) {
  using State = UpdateWait::State;
  const struct {
    const char* what;
    bool refuse;
    int answerAfter;
    UpdateProgress answer;
    std::vector<double> polls;  // times of the polls after the start at 0
    State expected;
    int stops;
  } cases[] = {
      {"answers at once", false, 0, UpdateProgress::kArrived, {}, State::kArrived, 0},
      {"answers later", false, 3, UpdateProgress::kArrived, {1, 2, 3}, State::kArrived, 0},
      {"queue refuses", true, 0, UpdateProgress::kArrived, {1}, State::kRefused, 0},
      {"no connection", false, 1, UpdateProgress::kFailed, {1, 2}, State::kFailed, 1},
      {"never answers",
       false,
       1000,
       UpdateProgress::kArrived,
       {5, 10, 10, 11},
       State::kTimedOut,
       1},
      {"clock went back", false, 1000, UpdateProgress::kArrived, {-3}, State::kTimedOut, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePanel panel;
    panel.refuse = c.refuse;
    panel.answerAfter = c.answerAfter;
    panel.answer = c.answer;
    const PrinterStatusSource source = panel.Source();
    UpdateWait wait(source, StatusSection::kToners, 10.0);
    ASSERT_TRUE(wait.CanUpdate());
    wait.Start(0);
    for (double t : c.polls) wait.Poll(t);
    EXPECT_EQ(wait.GetState(), c.expected);
    EXPECT_EQ(panel.stops, c.stops);
    EXPECT_FALSE(wait.Message().empty());
    EXPECT_EQ(panel.requested, std::vector<StatusSection>{StatusSection::kToners});
    wait.Cancel();  // after the end: nothing more happens
    EXPECT_EQ(panel.stops, c.stops);
  }
}

// A second Start while one wait runs asks nothing new; Cancel stops the pending update once, and a
// later Start asks again and arrives on its own first poll.
TEST(PrinterStatus, UpdateWaitCancelsAndRestarts) {
  FakePanel panel;
  panel.answerAfter = 1000;
  const PrinterStatusSource source = panel.Source();
  UpdateWait wait(source, StatusSection::kTrays, 10.0);
  EXPECT_EQ(wait.Start(0), UpdateWait::State::kWaiting);
  EXPECT_EQ(wait.Start(1), UpdateWait::State::kWaiting);  // one request while one runs
  EXPECT_EQ(panel.requested.size(), 1u);
  wait.Cancel();
  EXPECT_EQ(wait.GetState(), UpdateWait::State::kCancelled);
  EXPECT_EQ(panel.stops, 1);
  panel.answerAfter = 0;
  EXPECT_EQ(wait.Start(2), UpdateWait::State::kArrived);
  EXPECT_EQ(panel.requested.size(), 2u);

  // Without a panel that can update, nothing is asked.
  const PrinterStatusSource none;
  // A default source has no callbacks, so CanUpdate is false and Start ends at once as refused.
  UpdateWait offline(none, StatusSection::kTrays, 10.0);
  EXPECT_FALSE(offline.CanUpdate());
  EXPECT_EQ(offline.Start(0), UpdateWait::State::kRefused);
}
