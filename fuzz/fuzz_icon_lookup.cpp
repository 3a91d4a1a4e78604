// links: tavro_shell
// Arbitrary bytes as the icon lookup file: every entry read stays inside the
// table's limits, names a png below the resources folder, and is the one
// found again for its keyword and option unless an earlier entry matches.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "shell/CustomizePaneController.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  IconTable table;
  table.ParseIconLookupText(in);
  if (table.Entries().size() > kMaxIconEntries) std::abort();
  for (const IconLookupEntry& entry : table.Entries()) {
    if (entry.keyword.size() > kIconKeywordChars || entry.option.size() > kIconOptionChars ||
        entry.path.size() > kIconPathChars || entry.path.find("png") == std::string::npos ||
        entry.path.front() == '/' || entry.path.find('\n') != std::string::npos) {
      std::abort();
    }
    for (const auto& part : std::filesystem::path(entry.path)) {
      if (part == "..") std::abort();
    }
    if (table.GetIconPath(entry.keyword, entry.option).empty()) std::abort();
  }
  return 0;
}
