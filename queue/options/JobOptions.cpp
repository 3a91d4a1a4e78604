/*
 * Builds a job ticket from a queue's PPD and a job's options by driving the panel's feature model.
 * MakeTicketFromOptions checks that the PPD is readable, installs the panel's process-wide
 * settings for the call, requires that the panel's bundle lists the PPD and that the PPD declares
 * a controller version, then feeds each option to OptionApplier and saves the ticket the panel's
 * output code writes. ParseJobOptions splits the scheduler's options text, and UnusableValueReason
 * screens each value before it reaches the model. The job user, preferences channel, gQZVPPD and
 * end-of-PPD latch are process-wide, so a call holds them from start to return.
 */
#include "queue/options/JobOptions.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "PPDX/PPDObjects/Controls/PPDXControls.h"
#include "PPDX/PPDObjects/Controls/PPDXJobNote.h"
#include "PPDX/PPDStream.h"
#include "PPDX/PPDX.h"
#include "PPDX/QZVPPD.h"
#include "foundation/CFBundle.h"
#include "foundation/PDEBundle.h"
#include "foundation/PrinterListFile.h"
#include "foundation/PropertyListFile.h"
#include "panel/FeatureChoice.h"
#include "panel/PDEData.h"
#include "panel/QZVJobNote.h"
#include "panel/QZVJobNoteList.h"
#include "panel/QZVJobTicket.h"
#include "platform/CFString.h"
#include "platform/PMPageFormat.h"
#include "platform/PMPrintSettings.h"
#include "platform/SystemSettings.h"
#include "serverlink/CPPDMsgHdlr.h"

namespace {

// UsableName refuses names longer than this many bytes.
constexpr size_t kMaxNameBytes = 64;
// The ticket's own key: the ticket never leaves this call as a file.
constexpr const char* kTicketKey = "QZV.PSData.joboptions";

// The six characters the C locale's isspace takes, tested without depending on the locale.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A name as PPD keywords and IPP attributes spell them.
bool UsableName(std::string_view name) {
  // '*' is allowed, so a keyword may arrive already starred.
  if (name.empty() || name.size() > kMaxNameBytes) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == '*';
  });
}

// IPP attributes and the scheduler's own options are spelt in lower case
// with hyphens; PPD keywords are not. They are the scheduler's business.
bool SchedulerName(std::string_view name) {
  // For example "job-priority" passes and "PageSize" fails on its capitals. An empty name would
  // pass, but Apply reaches this only after UsableName has refused empty names.
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// The next UTF-8 character of `text` at `at`, or nullopt when the bytes there
// are no well-formed character.
std::optional<char32_t> NextCharacter(std::string_view text, size_t& at) {
  // Precondition: at < text.size(), since the lead byte is read unguarded. On failure `at` is left
  // where it was.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t length = 1;
  char32_t c = lead;
  char32_t least = 0;
  // Leads 0x80..0xC1 and 0xF5..0xFF get length 0 and are refused. Bytes below 0x80 stay one-byte
  // characters with no minimum.
  if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, least = 0x10000;
  } else if (lead >= 0xE0) {
    length = lead <= 0xEF ? 3 : 0, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xC2) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if (lead >= 0x80) {
    length = 0;
  }
  // A sequence cut off by the end of the text is refused before any byte past it is read.
  if (length == 0 || at + length > text.size()) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  // Refuses overlong forms, surrogates and values above U+10FFFF. For example E0 80 80 decodes to
  // 0, below 0x800, and F4 90 80 80 decodes to 0x110000.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  at += length;
  return c;
}

// The job's user, where the panel asks the system for the logged-in user.
std::string& JobUser() {
  // The user ScopedPanelSettings sets for one call and clears in its destructor.
  static std::string user;
  return user;
}

// A plain function with no captures, so it can be handed to SetFullUserNameSource.
std::string JobUserName() {
  return JobUser();
}

// The process-wide settings the panel's code reads, set for one call and put
// back on every way out.
class ScopedPanelSettings {
 public:
  ScopedPanelSettings(const JobOptionsRequest& request)
      : root_(request.root.empty() ? TavroRoot() : request.root) {
    // Copied, so the lambda holds its own path rather than a reference into the request.
    const std::string ppd = request.ppdPath;
    // The queue's stored preferences are read from its PPD; nothing is
    // stored from here.
    PreferencesChannel channel;
    channel.readMessage = [ppd]() -> std::optional<std::u32string> {
      return CPPDMsgHdlr(ppd.c_str(), kPreferencesMessage).GetStringData();
    };
    // Every attempt the panel code makes to store preferences fails, so the call writes nothing to
    // the queue.
    channel.send = [](const std::string&, const std::string&) {
      return PreferencesSendResult::kRefused;
    };
    // The previous channel comes back from the setter and is kept here, so the destructor can
    // reinstall it.
    channel_ = SetPreferencesChannel(std::move(channel));
    JobUser() = request.user;
    userSource_ = SetFullUserNameSource(JobUserName);
    // Cleared here and again in the destructor, so a latch left by another parse does not reach
    // this one.
    ClearEndOfPPDLatch();
  }
  ~ScopedPanelSettings() {
    // The call's QZVPPD is declared after the settings object, so it is already destroyed when
    // this runs. The pointer is nulled so it does not outlive it.
    gQZVPPD = nullptr;
    ClearEndOfPPDLatch();
    SetFullUserNameSource(userSource_);
    JobUser().clear();
    SetPreferencesChannel(std::move(channel_));
  }
  // A copy would restore the saved settings twice.
  ScopedPanelSettings(const ScopedPanelSettings&) = delete;
  ScopedPanelSettings& operator=(const ScopedPanelSettings&) = delete;

 private:
  ScopedTavroRoot root_;
  PreferencesChannel channel_;
  FullUserNameSource userSource_ = nullptr;
};

// The PPD counts as served only when the bundle's printer list validates it. No bundle, or a list
// that does not load, means not served.
bool ServedByBundle(const std::string& ppdPath) {
  CFBundleRef bundle = GetBundleRef();
  if (!bundle) return false;
  PrinterListFile list(bundle->ContentsPath(), kCFPropertyListMutableContainers);
  if (!list.IsLoaded()) return false;
  PCFileNameList names(list.PCFileNames().begin(), list.PCFileNames().end());
  return PPDX::ValidateFileName(ppdPath, &names, nullptr);
}

// Any one of the four version strings, when non-empty, is enough.
bool Versioned(QZVPPD& document) {
  auto declared = [](const char* text) { return text && *text; };
  return declared(document.QZVersionString()) || declared(document.QZMacVersion()) ||
         declared(document.QZVersion()) || declared(document.QZVersionMac());
}

PPDXJobNote* FindJobNote(QZVPPD& document, const std::string& keyword) {
  PPDXControls* controls = document.GetControls();
  if (!controls) return nullptr;
  // Takes the keyword starred or bare; the kAttributeNotes keywords are already starred.
  // dynamic_cast gives null when the control found is not a job note.
  const std::string starred = !keyword.empty() && keyword[0] == '*' ? keyword : "*" + keyword;
  CNTL_TYPE type;
  return dynamic_cast<PPDXJobNote*>(controls->Find(starred.c_str(), type, true));
}

bool HasControl(QZVPPD& document, std::string_view keyword) {
  PPDXControls* controls = document.GetControls();
  if (!controls) return false;
  // Always adds a star, so it expects a bare keyword: "Watermark" becomes "*Watermark".
  const std::string starred = "*" + std::string(keyword);
  CNTL_TYPE type;
  return controls->Find(starred.c_str(), type, true) != nullptr;
}

// Applies the job's options one by one to the model in `data`.
class OptionApplier {
 public:
  OptionApplier(QZVPPD& document, PDEData& data, JobOptionsResult& result)
      : document_(document), data_(data), result_(result) {}

  void Apply(const JobOption& option, const std::string& ticketOption) {
    // The ticket option is skipped silently and is not counted in `applied`.
    if (!ticketOption.empty() && option.name == ticketOption) return;
    if (!UsableName(option.name)) {
      Refuse("A job option with an unusable name was not applied");
      return;
    }
    const std::string& name = option.name;
    if (std::string why = UnusableValueReason(option.value); !why.empty()) {
      Refuse("Job option " + name + " not applied: " + why);
      return;
    }
    // For example job-password is mapped to *Resume, but only when the PPD has that job note.
    // Otherwise a DEBUG line is logged, not a refusal.
    std::string keyword = name;
    const auto mapped = std::find_if(std::begin(kAttributeNotes), std::end(kAttributeNotes),
                                     [&](const AttributeNote& a) { return a.attribute == name; });
    if (mapped != std::end(kAttributeNotes)) {
      keyword = mapped->keyword;
      if (!FindJobNote(document_, keyword)) {
        Say("DEBUG",
            name + " not applied: the PPD has no " + BareKeyword(keyword.c_str()) + " job note");
        return;
      }
    } else if (name == kWatermarkOption && !HasControl(document_, name)) {
      ChooseWatermark(option);
      return;
    }
    std::string why;
    const FeatureChoiceResult chosen =
        ChooseFeatureValue(&document_, &data_, keyword, option.value, &why);
    if (chosen == FeatureChoiceResult::kApplied) {
      ++result_.applied;
      return;
    }
    // An unknown lower-case hyphenated name such as "job-priority" is logged at DEBUG, while an
    // unknown "PageSiz" is a WARNING.
    if (chosen == FeatureChoiceResult::kUnknownKeyword && SchedulerName(name)) {
      Say("DEBUG", "Job option " + name + " is the printing system's, not a feature");
      return;
    }
    // A refusal never repeats the value: a note's may be protected, and the
    // line may become the printer's state message, which shows no user text.
    Refuse("Job option " + name + " not applied: " + WithoutValue(why, option.value));
  }

 private:
  void Say(const char* level, std::string text) { result_.log.push_back({level, std::move(text)}); }
  void Refuse(std::string text) { Say("WARNING", std::move(text)); }

  // For example value "1234" in "bad 1234" gives "bad [value]". A one-byte value is left alone,
  // since it would mask too much. Stepping past each replacement keeps a value such as "al" from
  // matching inside "[value]".
  static std::string WithoutValue(std::string text, const std::string& value) {
    if (value.size() < 2) return text;
    static constexpr std::string_view kShown = "[value]";
    for (size_t at = 0; (at = text.find(value, at)) != std::string::npos; at += kShown.size())
      text.replace(at, value.size(), kShown);
    return text;
  }

  void ChooseWatermark(const JobOption& option) {
    char* end = nullptr;
    // Reset so that ERANGE can only come from this strtol.
    errno = 0;
    const long number = std::strtol(option.value.c_str(), &end, 10);
    // The watermark list is loaded once per applier, at the first watermark option.
    if (!watermarksLoaded_) {
      LoadWatermarksOrDefaults(data_);
      watermarksLoaded_ = true;
    }
    std::string why = "a watermark is chosen by its number";
    // The whole value must be digits within 0..kMaxWatermarkEntries before the cast to int. For
    // example "3a" or "-1" is refused with the default reason, which SelectLoadedWatermark may
    // replace.
    if (!option.value.empty() && *end == '\0' && errno != ERANGE && number >= 0 &&
        number <= kMaxWatermarkEntries &&
        SelectLoadedWatermark(data_, static_cast<int>(number), &why) ==
            FeatureChoiceResult::kApplied) {
      ++result_.applied;
      return;
    }
    Refuse("Job option " + option.name + " not applied: " + why);
  }

  QZVPPD& document_;
  PDEData& data_;
  JobOptionsResult& result_;
  bool watermarksLoaded_ = false;
};

}  // namespace

// For example "copies=2 nocollate sides='two sided'" gives copies=2, collate=false and sides=two
// sided. The count is checked before each option, so with maxOptions 512 the 513th returns false
// with 512 in `out`.
bool ParseJobOptions(std::string_view text, std::vector<JobOption>& out, size_t maxOptions) {
  size_t at = 0;
  const size_t end = text.size();
  for (;;) {
    while (at < end && IsSpace(text[at])) ++at;
    if (at == end) return true;
    if (out.size() >= maxOptions) return false;
    JobOption option;
    while (at < end && !IsSpace(text[at]) && text[at] != '=') option.name += text[at++];
    // Any bare name of more than two characters starting with "no" in any case becomes the rest of
    // the name with "false"; "no" alone stays "no=true". Text such as "=x" gives an empty name,
    // which UsableName refuses later.
    if (at == end || text[at] != '=') {
      // The scheduler writes a true switch as its bare name and a false one
      // as "no" and its name.
      const bool off = option.name.size() > 2 && (option.name[0] == 'n' || option.name[0] == 'N') &&
                       (option.name[1] == 'o' || option.name[1] == 'O');
      if (off) option.name.erase(0, 2);
      option.value = off ? "false" : "true";
      out.push_back(std::move(option));
      continue;
    }
    ++at;  // '='
    while (at < end && !IsSpace(text[at])) {
      const char c = text[at];
      // A quote may open mid-value: a=b'c d'e gives "bc de". An unclosed quote keeps the partial
      // option and returns false.
      if (c == '\'' || c == '"') {
        ++at;
        while (at < end && text[at] != c) {
          if (text[at] == '\\' && at + 1 < end) ++at;
          option.value += text[at++];
        }
        if (at == end) {
          out.push_back(std::move(option));
          return false;
        }
        ++at;
      } else if (c == '{') {
        // A collection keeps its braces; nested ones count.
        int depth = 0;
        do {
          if (text[at] == '{') ++depth;
          if (text[at] == '}') --depth;
          option.value += text[at++];
        } while (at < end && depth > 0);
        if (depth > 0) {
          out.push_back(std::move(option));
          return false;
        }
      } else {
        if (c == '\\' && at + 1 < end) ++at;
        option.value += text[at++];
      }
    }
    out.push_back(std::move(option));
  }
}

std::string UnusableValueReason(std::string_view value) {
  // Length is checked in bytes first, then each character in turn. Tab and newline count as
  // control characters here.
  if (value.size() > kMaxOptionValueBytes)
    return "the value is longer than " + std::to_string(kMaxOptionValueBytes) + " bytes";
  for (size_t at = 0; at < value.size();) {
    const std::optional<char32_t> c = NextCharacter(value, at);
    if (!c) return "the value is not UTF-8 text";
    if (*c < 0x20 || (*c >= 0x7F && *c <= 0x9F)) return "the value holds control characters";
    // Marks and overrides that change the order in which text reads.
    if (*c == 0x200E || *c == 0x200F || (*c >= 0x202A && *c <= 0x202E) ||
        (*c >= 0x2066 && *c <= 0x2069) || *c == 0xFEFF)
      return "the value holds characters that reorder text";
  }
  return {};
}

JobOptionsResult MakeTicketFromOptions(const JobOptionsRequest& request) {
  JobOptionsResult result;
  std::error_code ec;
  // The first return leaves status at its default kNoPPD.
  if (request.ppdPath.empty() || !std::filesystem::is_regular_file(request.ppdPath, ec) ||
      ::access(request.ppdPath.c_str(), R_OK) != 0) {
    result.log.push_back({"ERROR", "The queue's PPD cannot be read; the job prints unchanged"});
    return result;
  }
  // Installed before any panel code runs, and restored on every return below.
  ScopedPanelSettings settingsForCall(request);
  if (!ServedByBundle(request.ppdPath)) {
    result.status = JobOptionsStatus::kNotServed;
    result.log.push_back({"DEBUG", "The features panel does not serve this queue's PPD"});
    return result;
  }
  QZVPPD document(request.ppdPath, kParseOrphansAndHidden, nullptr);
  if (!document.GetControls() || !Versioned(document)) {
    result.status = JobOptionsStatus::kNotServed;
    result.log.push_back({"DEBUG", "The queue's PPD declares no controller version"});
    return result;
  }
  PDEData data(&document, CFString::FromUTF8(request.queue), nullptr);
  PMPrintSettings settings;
  settings.SetString(kPMJobNameKey, request.title);
  PMPageFormat format;
  // The model points at these locals, which live until the ticket is written.
  data.printSettings = &settings;
  data.pageFormat = &format;

  OptionApplier applier(document, data, result);
  // Options are applied in the request's order; the ticket option is skipped.
  for (const JobOption& option : request.options) applier.Apply(option, request.ticketOption);

  // The ticket is built over the same settings the options changed. The status is kMade even when
  // some options were refused: `applied` counts successes and `log` holds the refusals.
  QZVJobTicket ticket(nullptr, &settings, CFString::FromUTF8(kTicketKey));
  data.OutPostscriptData(ticket, nullptr);
  result.ticketXml = ticket.Save();
  result.status = JobOptionsStatus::kMade;
  return result;
}
