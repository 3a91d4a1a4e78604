// links: tavro_shell
// A network's announcements as the address dialog hears them: services found,
// removed and resolved with arbitrary names, hosts and addresses, mixed with
// the user's clicks. The list stays bounded, every shown name is one line of
// valid text, the selection stays inside the list and only dotted IPv4
// addresses are taken.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Alert.h"
#include "shell/BonjourModuleController.h"

namespace {

// Reads the input front to back; past the end Byte gives 0, so More must be checked. Text takes a
// length byte and then that many bytes, stopping early at the end; 255 means 4096, and what the
// input lacks is padded with 'x', so 10 remaining bytes give those 10 and 4086 'x'.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool More() const { return pos_ < size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::string Text() {
    size_t length = Byte();
    if (length == 255) length = 4096;  // an occasional very long one
    std::string text;
    for (size_t i = 0; i < length && pos_ < size_; ++i)
      text.push_back(static_cast<char>(data_[pos_++]));
    if (length == 4096) text.resize(4096, 'x');
    return text;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

struct Store : PrinterAddressStore {
  std::string address;
  bool on = false;
  // The two-way flag is written only when a pointer is passed.
  std::string LoadAddress(bool* twoWay) override {
    if (twoWay) *twoWay = on;
    return address;
  }
  void StoreAddress(const std::string& a, bool o) override {
    address = a;
    on = o;
  }
};

// Start hands the controller's listener out through out and Stop clears it, so network events
// reach the controller only while a browse runs; resolves come only from the input.
struct Browser : ServiceBrowser {
  ServiceBrowserListener** out;
  explicit Browser(ServiceBrowserListener** o) : out(o) {}
  void Start(ServiceBrowserListener* l) override { *out = l; }
  void Stop() override { *out = nullptr; }
  void Resolve(const DiscoveredService&) override {}
  void CancelResolves() override {}
};

// Rejects C0 controls and DEL only; bytes from 0x80 up pass here, and whether they form proper
// text is checked against ServiceTextForDisplay.
bool ValidLine(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

void Check(const BonjourModuleController& c) {
  if (c.Rows().size() > BonjourModuleController::kMaxServices) std::abort();
  // -1 stands for no selection.
  if (c.SelectedRow() < -1 || c.SelectedRow() >= static_cast<int>(c.Rows().size())) std::abort();
  for (const auto& row : c.Rows()) {
    if (!ValidLine(row.name) || ServiceTextForDisplay(row.name, SIZE_MAX) != row.name) std::abort();
    if (!row.address.empty() && !ParseIPv4(row.address)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScopedAlertAnswerer quiet([](const AlertRequest&) { return size_t{0}; });
  ServiceBrowserListener* net = nullptr;
  BonjourModuleController c(std::make_unique<Store>(), nullptr,
                            [&net] { return std::make_unique<Browser>(&net); });
  // Opened before any input, so a browser can start and set net.
  c.configureButtonClicked();
  Reader in(data, size);
  const std::string types[] = {"_ipp._tcp", "_printer._tcp", "_ipps._tcp", "_pdl-datastream._tcp"};
  while (in.More()) {
    uint8_t op = in.Byte();
    // op % 12 picks the action and op / 12 % 4 the service type; op 13 finds a _printer._tcp
    // service, op 29 sorts. Found takes two values so it comes twice as often as removal.
    switch (op % 12) {
      case 0:
      case 1:
        if (net) net->ServiceFound({in.Text(), types[op / 12 % 4], "local"});
        break;
      case 2:
        if (net) net->ServiceRemoved({in.Text(), types[op / 12 % 4], "local"});
        break;
      case 3: {
        std::string name = in.Text(), host = in.Text(), ip = in.Text();
        if (net) net->ServiceResolved({name, "_ipp._tcp", "local"}, host, ip);
        break;
      }
      case 4:
        if (net) net->BrowseBatchDone();
        break;
      case 5:
        c.SortByColumn(static_cast<BonjourModuleController::Column>(in.Byte() % 3));
        break;
      case 6:
        // The byte read as signed gives steps both ways, up to 128 at once.
        c.UpOrDownArrowKeySelection(static_cast<int8_t>(in.Byte()));
        break;
      case 7:
        c.BIDICheckBoxClicked(in.Byte() & 1);
        break;
      case 8:
        c.SetAddressFieldText(in.Text());
        break;
      case 9:
        c.OKClicked();
        break;
      case 10:
        c.timerFireMethod();
        break;
      default:
        // Cancels an open dialog or opens a closed one.
        if (c.bonjourWindowSessionRunning()) {
          c.clickedCancel();
        } else {
          c.configureButtonClicked();
        }
        break;
    }
    Check(c);
  }
  c.shouldHide();
  return 0;
}
