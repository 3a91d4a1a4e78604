/*
 * Reads and writes the property list text of the accounting record. PlistTextUnescape and
 * PlistTextEscape convert between plain text and element text. PopupRecordEntry scans a dictionary
 * text key by key and returns one key's string. PopupRecordText builds a whole dictionary from a
 * map. The lookup unescapes both keys and the wanted value, so a malformed reference in anything
 * it reads makes it fail rather than guess.
 */
#include "queue/PopupRecord.h"

bool PlistTextUnescape(std::string_view text, std::string& out) {
  // On false, out still holds whatever was decoded before the failing point.
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') return false;
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    const size_t end = text.find(';', i);
    // The ';' may be at most eight characters after the '&', enough for every named entity and
    // short numeric forms; an unterminated or longer reference fails.
    if (end == std::string_view::npos || end - i > 8) return false;
    const std::string_view name = text.substr(i + 1, end - i - 1);
    if (name == "amp") {
      out += '&';
    } else if (name == "lt") {
      out += '<';
    } else if (name == "gt") {
      out += '>';
    } else if (name == "quot") {
      out += '"';
    } else if (name == "apos") {
      out += '\'';
    } else if (name.size() >= 2 && name[0] == '#') {
      // Only a lowercase 'x' marks hex: "&#x41;" gives 'A' (65), while "&#X41;" fails because 'X'
      // is no decimal digit.
      const bool hex = name[1] == 'x';
      unsigned value = 0;
      const std::string_view digits = name.substr(hex ? 2 : 1);
      if (digits.empty()) return false;
      for (char c : digits) {
        int d = c >= '0' && c <= '9'          ? c - '0'
                : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : -1;
        if (d < 0) return false;
        value = value * (hex ? 16 : 10) + static_cast<unsigned>(d);
        // Checked after every digit, so value stays small: "&#200;" reaches 200 at its last digit
        // and fails, keeping all output below 128.
        if (value >= 128) return false;
      }
      out += static_cast<char>(value);
    } else {
      return false;
    }
    i = end;
  }
  return true;
}

// Appends without clearing out; quotes are left as they are, which is enough inside element text.
void PlistTextEscape(std::string_view text, std::string& out) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
}

namespace {

size_t SkipSpace(std::string_view text, size_t at) {
  while (at < text.size() &&
         (text[at] == ' ' || text[at] == '\n' || text[at] == '\t' || text[at] == '\r'))
    ++at;
  return at;
}

}  // namespace

std::optional<std::string> PopupRecordEntry(std::string_view dictionary, std::string_view key) {
  constexpr std::string_view kOpen = "<key>", kClose = "</key>";
  size_t at = 0;
  for (;;) {
    const size_t open = dictionary.find(kOpen, at);
    if (open == std::string_view::npos) return std::nullopt;
    const size_t close = dictionary.find(kClose, open + kOpen.size());
    if (close == std::string_view::npos) return std::nullopt;
    std::string name;
    // A key that cannot be unescaped ends the whole lookup with nullopt, even if the wanted key
    // comes later.
    if (!PlistTextUnescape(dictionary.substr(open + kOpen.size(), close - open - kOpen.size()),
                           name))
      return std::nullopt;
    // Scanning resumes after this key even when it is not the wanted one, so other keys' values
    // are never read or checked.
    at = SkipSpace(dictionary, close + kClose.size());
    if (name != key) continue;
    const std::string_view rest = dictionary.substr(at);
    if (rest.rfind("<string/>", 0) == 0) return std::string();
    if (rest.rfind("<string>", 0) != 0) return std::nullopt;
    const size_t end = rest.find("</string>");
    if (end == std::string_view::npos) return std::nullopt;
    std::string value;
    // 8 is the length of "<string>".
    if (!PlistTextUnescape(rest.substr(8, end - 8), value)) return std::nullopt;
    return value;
  }
}

std::string PopupRecordText(const std::map<std::string, std::string>& entries) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  for (const auto& [key, value] : entries) {
    out += "\t<key>";
    PlistTextEscape(key, out);
    out += "</key>\n\t<string>";
    PlistTextEscape(value, out);
    out += "</string>\n";
  }
  out += "</dict>\n</plist>\n";
  return out;
}
