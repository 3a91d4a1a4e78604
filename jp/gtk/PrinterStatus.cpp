/*
 * Turns the printer's tray and toner records, whose fields are wide strings, into lists of display
 * text, and runs UpdateWait, the wait for the printer to refresh one section. Field cleans each
 * value, Level reads percentages, and Entries caps a list and decides whether it is available at
 * all. UpdateWait is driven by the caller: Start once, then Poll with the current time until the
 * state leaves kWaiting, or Cancel. Message gives the text for whichever state was reached.
 */
#include "PrinterStatus.h"

#include <string_view>

#include "foundation/Utf8.h"

namespace jp {

namespace {

bool IsSpace(wchar_t c) {
  return c == L' ' || c == L'\t';
}

// A field as text to show, or empty when it is missing, one of the records'
// markers for "no value", or holds what no text may (control characters,
// values that are no character): such a field shows as not available.
std::string Field(const wchar_t* text) {
  if (text == nullptr) return {};
  size_t n = 0;
  while (n < kMaxStatusField && text[n] != L'\0') ++n;
  std::wstring_view view(text, n);
  while (!view.empty() && IsSpace(view.front())) view.remove_prefix(1);
  while (!view.empty() && IsSpace(view.back())) view.remove_suffix(1);
  if (view == L"N/A" || view == L"NULL" || view == L"EMPTY") return {};
  for (wchar_t c : view) {
    const auto u = static_cast<char32_t>(c);
    // Rejects C0 controls, DEL, C1 controls and values that are not Unicode scalar values, such as
    // surrogates.
    if (u < 0x20 || (u >= 0x7F && u < 0xA0) || !utf8::IsScalar(u)) return {};
  }
  return utf8::Encode(view);
}

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// 0..100, with or without a trailing "%"; anything else is no level.
int Level(const wchar_t* text) {
  std::string value = Field(text);
  // "85 %" gives "85" and then 85. The three-digit limit also keeps stoi from overflowing, so
  // "0100" and "101" both give -1.
  if (!value.empty() && value.back() == '%') value.pop_back();
  while (!value.empty() && value.back() == ' ') value.pop_back();
  if (!AllDigits(value) || value.size() > 3) return -1;
  const int level = std::stoi(value);
  return level <= 100 ? level : -1;
}

std::string OrNotAvailable(std::string text) {
  return text.empty() ? std::string(kNotAvailable) : text;
}

// A list's entries within the cap; none when the list or its array is
// missing (a count without an array is nonsense, not an empty section).
template <typename Entry, typename Record, typename Make>
StatusList<Entry> Entries(uint64_t count, const Record* records, Make make) {
  StatusList<Entry> out;
  if (count == 0 || records == nullptr) return out;
  const size_t shown = count < kMaxStatusEntries ? static_cast<size_t>(count) : kMaxStatusEntries;
  // Entries past the cap are counted, not kept.
  out.leftOut = static_cast<size_t>(count - shown);
  bool anyKnown = false;
  for (size_t i = 0; i < shown; ++i) {
    bool known = false;
    out.entries.push_back(make(records[i], known));
    anyKnown = anyKnown || known;
  }
  out.available = anyKnown;
  // When no entry has any known field, the list is reported as unavailable rather than as a list
  // of "not available" rows.
  if (!anyKnown) {
    out.entries.clear();
    out.leftOut = 0;
  }
  return out;
}

}  // namespace

StatusList<TrayStatus> TraysFromRecords(const SDMTrayList* list) {
  if (list == nullptr) return {};
  return Entries<TrayStatus>(list->count, list->trays, [](const SDMTrayInfo& r, bool& known) {
    TrayStatus tray;
    tray.name = Field(r.name);
    std::string media;
    std::string weight = Field(r.mediaWeight);
    // A bare number gets its unit; media parts are joined, skipping empty ones, as in "A4, Plain,
    // 80 g/m²".
    if (AllDigits(weight)) weight += " g/m\u00B2";
    for (const std::string& part :
         {Field(r.mediaSize), Field(r.mediaType), weight, Field(r.mediaColor)}) {
      if (part.empty()) continue;
      if (!media.empty()) media += ", ";
      media += part;
    }
    std::string capacity = Field(r.capacity);
    if (AllDigits(capacity)) capacity += " sheets";
    tray.capacity = capacity;
    tray.state = Field(r.status);
    tray.level = Level(r.levelPercent);
    // Decided before OrNotAvailable fills in placeholders, which would otherwise make every tray
    // look known. Capacity plays no part and stays empty when missing.
    known = !tray.name.empty() || !media.empty() || !tray.state.empty() || tray.level >= 0;
    tray.name = OrNotAvailable(tray.name);
    tray.media = OrNotAvailable(media);
    tray.state = OrNotAvailable(tray.state);
    return tray;
  });
}

StatusList<TonerStatus> TonersFromRecords(const SDMTonerList* list) {
  if (list == nullptr) return {};
  return Entries<TonerStatus>(list->count, list->toners, [](const SDMTonerInfo& r, bool& known) {
    TonerStatus toner;
    toner.colour = Field(r.color);
    toner.state = Field(r.status);
    toner.level = Level(r.levelPercent);
    known = !toner.colour.empty() || !toner.state.empty() || toner.level >= 0;
    toner.colour = OrNotAvailable(toner.colour);
    toner.state = OrNotAvailable(toner.state);
    return toner;
  });
}

std::string LevelText(int level) {
  if (level < 0 || level > 100) return kNotAvailable;
  return std::to_string(level) + " %";
}

UpdateWait::UpdateWait(const PrinterStatusSource& source, StatusSection section,
                       double limitSeconds)
    : source_(source), section_(section), limit_(limitSeconds) {}

bool UpdateWait::CanUpdate() const {
  return static_cast<bool>(source_.requestUpdate) && static_cast<bool>(source_.pollUpdate);
}

UpdateWait::State UpdateWait::Start(double now) {
  // A second Start while waiting sends no new request; from any other state, the printer is asked
  // again.
  if (state_ == State::kWaiting) return state_;
  // Refusal does not call stopUpdate, because nothing was started.
  if (!CanUpdate() || !source_.requestUpdate(section_)) {
    state_ = State::kRefused;
    return state_;
  }
  started_ = now;
  state_ = State::kWaiting;
  // Polls at once, so an answer already there gives kArrived straight away.
  return Poll(now);
}

UpdateWait::State UpdateWait::Poll(double now) {
  if (state_ != State::kWaiting) return state_;
  switch (source_.pollUpdate(section_)) {
    case UpdateProgress::kArrived:
      // Arrival ends the wait without calling stopUpdate; failure, timeout and Cancel go through
      // Stop.
      state_ = State::kArrived;
      break;
    case UpdateProgress::kFailed:
      Stop(State::kFailed);
      break;
    case UpdateProgress::kWaiting:
      // A clock that went back counts as time run out, not as a wait forever.
      if (now - started_ >= limit_ || now < started_) Stop(State::kTimedOut);
      break;
  }
  return state_;
}

void UpdateWait::Cancel() {
  if (state_ == State::kWaiting) Stop(State::kCancelled);
}

void UpdateWait::Stop(State state) {
  state_ = state;
  // The stop callback is optional; the state changes either way.
  if (source_.stopUpdate) source_.stopUpdate(section_);
}

std::string UpdateWait::Message() const {
  // Any section other than kTrays is named "toners".
  const char* what = section_ == StatusSection::kTrays ? "trays" : "toners";
  switch (state_) {
    case State::kIdle:
      return {};
    case State::kWaiting:
      return std::string("Asking the printer for its ") + what + "\u2026";
    case State::kArrived:
      return "Updated from the printer.";
    case State::kRefused:
      return "The printer could not be asked for an update.";
    case State::kFailed:
      return "The printer is not connected; the figures shown may be out of date.";
    case State::kTimedOut:
      return "The printer did not answer in time; the figures shown may be out of date.";
    case State::kCancelled:
      return "Update stopped.";
  }
  return {};
}

}  // namespace jp
