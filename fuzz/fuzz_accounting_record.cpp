// links: tavro_shell
// Arbitrary text as the queue's record of the last accounting values (any
// user may have written it) and as a note's 8-bit text. Reading must answer
// the user's own entry or nothing; writing must keep every other user's entry
// and read back what was written.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/PropertyList.h"
#include "queue/PopupRecord.h"
#include "shell/AccountingPopup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string message = input;
  AccountingStore store;
  store.ppdPath = [] { return std::string("/queue.ppd"); };
  store.readMessage = [&message](const std::string&) { return message; };
  store.sendCommand = [&message](const std::string& text) {
    message = text;
    return true;
  };
  store.userName = [] { return std::string("alice"); };
  AccountingStore previous = SetAccountingStore(std::move(store));

  std::string text;
  if (QZPDEDataRead("PopupJnData", text) != 0 && !text.empty()) std::abort();
  std::optional<PlistValue> before = PlistValue::FromXml(input);
  if (QZPDEDataWrite("PopupJnData", "110k\n") != 0) std::abort();
  if (QZPDEDataRead("PopupJnData", text) != 0 || text != "110k\n") std::abort();
  std::optional<PlistValue> after = PlistValue::FromXml(message);
  if (before && before->IsDict()) {
    for (const auto& [key, value] : *before->AsDict()) {
      if (key == "alice") continue;
      const PlistValue* kept = after->Find(key);
      if (!kept || kept->ToXml() != value.ToXml()) std::abort();
    }
  }

  for (bool japanese : {false, true}) {
    if (macRomanToUTF8(input, japanese).size() > 255) std::abort();
    AccountingDisplayText(input, japanese);
  }
  // The queue's reading of a user's entry: what it finds it writes back alike.
  if (std::optional<std::string> entry = PopupRecordEntry(input, "alice")) {
    if (PopupRecordEntry(PopupRecordText({{"alice", *entry}}), "alice") != entry) std::abort();
  }
  const int row = AccountingFieldRow(input);
  if (row < 0 || row > kAccountingRows) std::abort();
  SetAccountingStore(std::move(previous));
  return 0;
}
