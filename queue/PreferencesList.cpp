/*
 * Parses and writes the flat plist array of printer records and splits out the queue's share of
 * it. ParsePreferencesList accepts only a plist whose root is one array of strings and booleans,
 * turning each into a PreferencesElement; the writers produce the same shape, alone or as the
 * values of a per-user dictionary. Records are found by their boolean: Flags marks each flag
 * preceded by two non-flag elements, QueuePart copies those name, address and flag triples, and
 * ApplyQueuePart copies a triple list's address and flag onto records with matching names.
 */
#include "queue/PreferencesList.h"

#include "queue/PopupRecord.h"

namespace {

size_t SkipSpace(std::string_view text, size_t at) {
  while (at < text.size() &&
         (text[at] == ' ' || text[at] == '\n' || text[at] == '\t' || text[at] == '\r'))
    ++at;
  return at;
}

bool Take(std::string_view text, size_t& at, std::string_view word) {
  // Only on a match does at move, past the word and any whitespace after it.
  if (text.substr(at, word.size()) != word) return false;
  at = SkipSpace(text, at + word.size());
  return true;
}

// Skips the XML declaration and a document type line.
size_t SkipProlog(std::string_view text) {
  size_t at = SkipSpace(text, 0);
  // Each form is skipped at most once, and the declaration must come before the document type.
  for (std::string_view open : {"<?", "<!DOCTYPE"}) {
    if (text.substr(at, open.size()) != open) continue;
    const size_t end = text.find('>', at);
    // With no closing '>' the whole text is skipped, so the caller's "<plist" check then fails.
    if (end == std::string_view::npos) return text.size();
    at = SkipSpace(text, end + 1);
  }
  return at;
}

// The flag positions: each record starts two elements before its flag.
std::vector<size_t> Flags(const PreferencesList& list) {
  std::vector<size_t> flags;
  // Example: [name, address, true, block, block, name2, address2, false] gives flags 2 and 7; a
  // flag directly after another flag starts no record.
  for (size_t i = 2; i < list.size(); ++i) {
    if (list[i].isFlag && !list[i - 1].isFlag && !list[i - 2].isFlag) flags.push_back(i);
  }
  return flags;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string Tabs(int n) {
  return std::string(static_cast<size_t>(n), '\t');
}

constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";

}  // namespace

std::optional<PreferencesList> ParsePreferencesList(std::string_view xml) {
  size_t at = SkipProlog(xml);
  if (xml.substr(at, 6) != "<plist") return std::nullopt;
  // The rest of the plist tag, its attributes, is skipped up to the first '>'.
  const size_t plistEnd = xml.find('>', at);
  if (plistEnd == std::string_view::npos) return std::nullopt;
  at = SkipSpace(xml, plistEnd + 1);
  PreferencesList list;
  if (Take(xml, at, "<array/>")) {
    // Anything but whitespace after "</plist>" makes the parse fail, here and at the end.
    return Take(xml, at, "</plist>") && at == xml.size() ? std::optional(list) : std::nullopt;
  }
  if (!Take(xml, at, "<array>")) return std::nullopt;
  for (;;) {
    if (Take(xml, at, "</array>")) break;
    PreferencesElement element;
    if (Take(xml, at, "<true/>")) {
      element.isFlag = element.flag = true;
    } else if (Take(xml, at, "<false/>")) {
      element.isFlag = true;
    } else if (Take(xml, at, "<string/>")) {
    } else if (xml.substr(at, 8) == "<string>") {
      const size_t end = xml.find("</string>", at + 8);
      if (end == std::string_view::npos) return std::nullopt;
      // 8 and 9 are the lengths of "<string>" and "</string>".
      if (!PlistTextUnescape(xml.substr(at + 8, end - at - 8), element.text)) return std::nullopt;
      at = SkipSpace(xml, end + 9);
    } else {
      return std::nullopt;
    }
    list.push_back(std::move(element));
  }
  if (!Take(xml, at, "</plist>") || at != xml.size()) return std::nullopt;
  return list;
}

std::string PreferencesArrayXml(const PreferencesList& list, int indent) {
  std::string out = Tabs(indent) + "<array>\n";
  for (const PreferencesElement& element : list) {
    out += Tabs(indent + 1);
    if (element.isFlag) {
      out += element.flag ? "<true/>\n" : "<false/>\n";
      continue;
    }
    out += "<string>";
    PlistTextEscape(element.text, out);
    out += "</string>\n";
  }
  return out + Tabs(indent) + "</array>\n";
}

std::string PreferencesListText(const PreferencesList& list) {
  return std::string(kHeader) + PreferencesArrayXml(list, 0) + "</plist>\n";
}

PreferencesList QueuePart(const PreferencesList& list) {
  PreferencesList part;
  // Copies elements flag-2 through flag, so the result is a plain run of triples.
  for (size_t flag : Flags(list)) part.insert(part.end(), &list[flag - 2], &list[flag] + 1);
  return part;
}

void ApplyQueuePart(PreferencesList& list, const PreferencesList& queuePart) {
  for (size_t flag : Flags(list)) {
    // Steps through queuePart in threes, so it relies on QueuePart's layout; a triple whose third
    // element is no flag is skipped.
    for (size_t q = 2; q < queuePart.size(); q += 3) {
      // Names are compared ignoring ASCII letter case; the first matching queue record wins, and
      // the record keeps its own name spelling and blocks.
      if (!queuePart[q].isFlag || !SameName(queuePart[q - 2].text, list[flag - 2].text)) continue;
      list[flag - 1] = queuePart[q - 1];
      list[flag] = queuePart[q];
      break;
    }
  }
}

// Users come out in the map's sorted order, each array indented one tab under its key.
std::string PreferencesDictionaryText(const std::map<std::string, PreferencesList>& lists) {
  std::string out = std::string(kHeader) + "<dict>\n";
  for (const auto& [user, list] : lists) {
    out += "\t<key>";
    PlistTextEscape(user, out);
    out += "</key>\n" + PreferencesArrayXml(list, 1);
  }
  return out + "</dict>\n</plist>\n";
}
