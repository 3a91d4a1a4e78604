// The per-printer preferences list as the panel stores it with the queue: one
// flat property list array in which each printer's record starts with its
// name, the controller's address and the two-way flag (the only booleans of
// the list), followed by the user's data blocks. The name, address and flag
// are the queue's (every user must reach the same controller); the blocks are
// the user's own choices.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct PreferencesElement {
  bool isFlag = false;
  bool flag = false;
  std::string text;
  bool operator==(const PreferencesElement&) const = default;
};
using PreferencesList = std::vector<PreferencesElement>;

// The elements of a list text ("<plist><array>" of <string> and <true/> /
// <false/> elements, as the panel writes it); nullopt for any other shape.
std::optional<PreferencesList> ParsePreferencesList(std::string_view xml);
// The list's array element ("<array>...</array>"), indented by `indent` tabs.
std::string PreferencesArrayXml(const PreferencesList& list, int indent);
// A whole list text, as ParsePreferencesList reads it.
std::string PreferencesListText(const PreferencesList& list);

// The queue's part of a list: each record's name, address and flag.
PreferencesList QueuePart(const PreferencesList& list);
// Every record of `list` that the queue's part knows by name (letter case
// aside) takes the queue's address and flag; other records stay as they are.
void ApplyQueuePart(PreferencesList& list, const PreferencesList& queuePart);

// The queue's message: a dictionary of user name -> that user's list, which
// the panel reads its own user's list from.
std::string PreferencesDictionaryText(const std::map<std::string, PreferencesList>& lists);
