// links: tavro_serverlink tavrojp_sheet
// The printer status page's model over a tray or toner section (first byte:
// which, and whether the rest is raw 32-bit units or UTF-8), through the
// panel's converter as the page gets it. What the page would show must be
// bounded, each text well-formed UTF-8 without control characters, and each
// level a percentage or none.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PrinterStatus.h"
#include "foundation/Utf8.h"
#include "serverlink/SDMConverters.h"
#include "serverlink/WideText.h"

namespace {

class Blocks {
 public:
  SDMAllocator Get() { return SDMAllocator{&Blocks::Allocate, this}; }

 private:
  static int32_t Allocate(void* ctx, void** out, size_t size) {
    auto* self = static_cast<Blocks*>(ctx);
    self->blocks_.emplace_back(new char[size]());
    *out = self->blocks_.back().get();
    return 0;
  }
  std::vector<std::unique_ptr<char[]>> blocks_;
};

// At most four fields of kMaxStatusField characters (the media), each
// character at most 4 bytes of UTF-8, with separators and a unit.
void Check(const std::string& text) {
  if (text.empty() || text.size() > 4 * 4 * jp::kMaxStatusField + 32) std::abort();
  for (size_t i = 0; i < text.size();) {
    bool ok = false;
    const char32_t c = utf8::DecodeUtf8At(text, &i, &ok);
    if (!ok || c < 0x20 || (c >= 0x7F && c < 0xA0)) std::abort();
  }
}

void CheckLevel(int level) {
  if (level < -1 || level > 100) std::abort();
}

template <typename List>
void CheckList(const List& list) {
  if (list.entries.size() > jp::kMaxStatusEntries) std::abort();
  if (!list.available && (!list.entries.empty() || list.leftOut != 0)) std::abort();
  if (list.available && list.entries.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (SetSDMLogToStderr(false), true);
  (void)quiet;
  if (size < 1) return 0;
  const uint8_t pick = data[0];
  ++data;
  --size;
  std::wstring text;
  if (pick & 0x80) {
    text.resize(size / sizeof(wchar_t));
    if (!text.empty()) std::memcpy(text.data(), data, text.size() * sizeof(wchar_t));
  } else {
    text = Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
  }
  Blocks blocks;
  if (pick & 1) {
    SDMTonerList* list = nullptr;
    if (!GetTonerInfoToSDM(text, blocks.Get(), &list)) list = nullptr;
    const auto toners = jp::TonersFromRecords(list);
    CheckList(toners);
    for (const jp::TonerStatus& t : toners.entries) {
      Check(t.colour);
      Check(t.state);
      CheckLevel(t.level);
      Check(jp::LevelText(t.level));
    }
  } else {
    SDMTrayList* list = nullptr;
    if (!GetTrayInfoToSDM(text, blocks.Get(), &list)) list = nullptr;
    const auto trays = jp::TraysFromRecords(list);
    CheckList(trays);
    for (const jp::TrayStatus& t : trays.entries) {
      Check(t.name);
      Check(t.media);
      Check(t.state);
      if (!t.capacity.empty()) Check(t.capacity);
      CheckLevel(t.level);
    }
  }
  return 0;
}
