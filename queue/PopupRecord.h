// The queue's record of every user's last accounting values: one property
// list dictionary (user name -> that user's text) that the panel reads from
// the queue's PPD. The text a user sends may name anybody; only the entry
// under his own name is taken.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// The string under `key` in a dictionary text as the panel writes it
// ("<key>..</key><string>..</string>" pairs, the five XML entities and
// numeric references below 128); nullopt when there is none or the text
// around it is broken.
std::optional<std::string> PopupRecordEntry(std::string_view dictionary, std::string_view key);
// The dictionary text of all entries, keys in order.
std::string PopupRecordText(const std::map<std::string, std::string>& entries);
// A property list string's text: the five XML entities and numeric references
// below 128 undone; false for any other reference or a bare '<'.
bool PlistTextUnescape(std::string_view text, std::string& out);
// Appends the text with '&', '<' and '>' as entities.
void PlistTextEscape(std::string_view text, std::string& out);
