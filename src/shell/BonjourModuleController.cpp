/*
 * Runs the printer-address dialog. configureButtonClicked saves the field, the check box and the
 * stored record, builds a browser from the factory and shows the host modally. Browser callbacks
 * then add, merge, remove and resolve rows, and the selection index follows the same service
 * through sorts and removals. OK checks the field, stores it with the check-box state and closes
 * the dialog. Cancel puts back what was saved, and rewrites the store only if the check box wrote
 * to it in the meantime. Each state change ends in Notify, so a host redraws from the getters.
 */
#include "shell/BonjourModuleController.h"

#include <algorithm>
#include <cctype>

#include "panel/PDEData.h"
#include "serverlink/PrinterAddress.h"
#include "shell/PanelView.h"
#include "shell/TavroFeaturesPDE.h"

namespace {

// Backs the address store with PDEData's Unisor printer address. A null data pointer loads an
// empty address with two-way off, and makes each store do nothing.
class PanelDataAddressStore : public PrinterAddressStore {
 public:
  explicit PanelDataAddressStore(PDEData* data) : data_(data) {}
  std::string LoadAddress(bool* twoWayOn) override {
    bool enabled = false;
    // A null CFString comes back as an empty string, so callers never have to tell a missing
    // record from an empty one.
    CFString address = data_ ? data_->GetUnisorPrinterAddress(&enabled) : CFString();
    if (twoWayOn) *twoWayOn = enabled;
    return address.IsNull() ? std::string() : address.UTF8();
  }
  void StoreAddress(const std::string& address, bool twoWayOn) override {
    if (data_) data_->SetUnisorPrinterAddress(CFString::FromUTF8(address), twoWayOn);
  }

 private:
  PDEData* data_;
};

// Lowercases byte by byte. The cast to unsigned char keeps tolower's argument in range for bytes
// above 0x7F, so UTF-8 text can pass through.
std::string FoldCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

// The type is left out of the comparison, so one printer announced under several service types is
// a single row, and its types are gathered in Row::types.
bool SameService(const DiscoveredService& a, const DiscoveredService& b) {
  return a.name == b.name && a.domain == b.domain;
}

}  // namespace

std::unique_ptr<PrinterAddressStore> MakePanelDataAddressStore(PDEData* data) {
  return std::make_unique<PanelDataAddressStore>(data);
}

BonjourModuleController::BonjourModuleController(std::unique_ptr<PrinterAddressStore> store,
                                                 PanelView* view, ServiceBrowserFactory browsers,
                                                 CFBundleRef bundle)
    : store_(std::move(store)), view_(view), browsers_(std::move(browsers)), bundle_(bundle) {}

BonjourModuleController::~BonjourModuleController() {
  // The host is dropped first, so StopBrowsing calls neither CancelTimer nor any other host method
  // during destruction. The browser is still stopped and released.
  host_ = nullptr;
  StopBrowsing();
}

void BonjourModuleController::Notify() {
  if (host_) host_->Changed();
}

void BonjourModuleController::LoadFromPanelData() {
  bool twoWay = false;
  // With no store the field is emptied and two-way stays off. setBIDIStatusON then sets the labels
  // and read-only state to match, and notifies the host.
  ipAddressField_ = store_ ? store_->LoadAddress(&twoWay) : std::string();
  setBIDIStatusON(twoWay);
}

void BonjourModuleController::setIPAddress() {
  // Reloads only the address. The check box and its greyed state keep their values.
  ipAddressField_ = store_ ? store_->LoadAddress(nullptr) : std::string();
  Notify();
}

void BonjourModuleController::configureButtonClicked() {
  // A second click while the dialog is open does nothing, so the values saved for Cancel from the
  // first opening are not overwritten.
  if (sessionRunning_) return;
  selectedRow_ = -1;
  rows_.clear();
  StopBrowsing();
  statusLine_.clear();
  batchDone_ = false;
  sortColumn_ = Column::kNone;
  ascending_ = true;
  // These snapshots are what clickedCancel restores. storedChanged_ starts false, so the store is
  // rewritten on Cancel only if BIDICheckBoxClicked writes to it during this session.
  checkBoxAtOpen_ = checkBox_;
  fieldAtOpen_ = ipAddressField_;
  storedChanged_ = false;
  storedAddressAtOpen_ = store_ ? store_->LoadAddress(&storedTwoWayAtOpen_) : std::string();
  sessionRunning_ = true;
  // A null factory, or a factory that returns null, leaves browser_ empty. The status line then
  // tells the user to type the address, and every listener callback ignores late events.
  if (browsers_) browser_ = browsers_();
  if (browser_) {
    browser_->Start(this);
  } else {
    statusLine_ = "Network browsing is not available: type the printer's address.";
  }
  Notify();
  // RunModal may block until EndModal, so it comes last, after all state is ready and the host has
  // redrawn.
  if (host_) host_->RunModal();
}

// Starts resolves only for rows with no address that are not already resolving, so calling this
// again after each new service touches only the new rows. Each call that starts something restarts
// the single timer (StartTimer replaces a pending one), so the time-out counts from the latest
// start.
void BonjourModuleController::InitServiceResolve() {
  if (!browser_) return;
  bool started = false;
  for (Row& row : rows_) {
    if (!row.address.empty() || row.resolving) continue;
    row.resolving = true;
    started = true;
    browser_->Resolve(row.service);
  }
  if (!started) return;
  progressVisible_ = true;
  if (host_) host_->StartTimer(kResolveTimeoutMs);
  Notify();
}

void BonjourModuleController::timerFireMethod() {
  // Every resolving flag is cleared, so rows still without an address can be resolved again by a
  // later InitServiceResolve. The browser is told to cancel only if something was still pending.
  if (sessionRunning_) progressVisible_ = false;
  bool pending = false;
  for (Row& row : rows_) pending |= std::exchange(row.resolving, false);
  if (pending && browser_) browser_->CancelResolves();
  Notify();
}

void BonjourModuleController::SortByColumn(Column column) {
  if (column == Column::kNone) return;
  // Clicking Name sorts it ascending, clicking Name again sorts it descending, and then clicking
  // Addresses starts ascending on the new column.
  ascending_ = column == sortColumn_ ? !ascending_ : true;
  sortColumn_ = column;
  Sort();
  Notify();
}

void BonjourModuleController::Sort() {
  if (sortColumn_ == Column::kNone) return;
  const DiscoveredService* selected =
      selectedRow_ >= 0 ? &rows_[static_cast<size_t>(selectedRow_)].service : nullptr;
  // The service is copied because after the reorder the pointer would name whichever row landed in
  // that slot. FindRow then finds the selection again by name and domain.
  DiscoveredService keep = selected ? *selected : DiscoveredService{};
  // Addresses compare as numbers; rows without one follow every address.
  auto less = [this](const Row& a, const Row& b) {
    if (sortColumn_ == Column::kAddresses) {
      std::optional<uint32_t> x = ParseIPv4(a.address), y = ParseIPv4(b.address);
      // Rows with a valid IPv4 come first in either direction. Rows that tie on address, or that
      // have none, are ordered by folded name, always ascending.
      if (x.has_value() != y.has_value()) return x.has_value();
      if (x && *x != *y) return ascending_ ? *x < *y : *x > *y;
      return FoldCase(a.name) < FoldCase(b.name);
    }
    std::string x = FoldCase(a.name), y = FoldCase(b.name);
    if (x != y) return ascending_ ? x < y : x > y;
    // Folded ties such as "Printer" and "printer" are ordered by their raw bytes, so their order
    // is the same on every sort.
    return a.name < b.name;
  };
  std::stable_sort(rows_.begin(), rows_.end(), less);
  if (selected) selectedRow_ = FindRow(keep);
}

void BonjourModuleController::UpOrDownArrowKeySelection(int row) {
  // An index outside the list, such as -1 for a cleared selection, removes the selection but
  // leaves the address field as it was.
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) {
    selectedRow_ = -1;
    Notify();
    return;
  }
  selectedRow_ = row;
  // A row still resolving has no address yet: the field keeps what it held.
  const std::string& address = rows_[static_cast<size_t>(row)].address;
  if (!address.empty()) ipAddressField_ = address;
  Notify();
}

void BonjourModuleController::BIDICheckBoxClicked(bool on) {
  checkBox_ = on;
  labelsGrey_ = !on;
  fieldReadOnly_ = !on;
  // The address written to the store is the panel's confirmed text when a view exists, not the
  // dialog's field. Turning two-way off always stores, but turning it on stores only when there is
  // an address to store.
  std::string confirmed = view_ ? view_->PrinterAddressText() : ipAddressField_;
  if (store_ && (!on || !confirmed.empty())) {
    store_->StoreAddress(confirmed, on);
    storedChanged_ = true;
  }
  Notify();
}

bool BonjourModuleController::OKClicked() {
  // When validatePrinterAddress refuses the field, the dialog stays open and the store is not
  // touched.
  if (!validatePrinterAddress(ipAddressField_, checkBox_, bundle_)) {
    Notify();
    return false;
  }
  StopBrowsing();
  selectedIPAddress_ = ipAddressField_;
  // Stored with the box as shown, so the flag and the check box agree.
  if (store_) store_->StoreAddress(selectedIPAddress_, checkBox_);
  if (view_) {
    view_->SetPrinterAddressText(selectedIPAddress_);
    // The printer name shown is the host name of the first row resolved to the accepted address. A
    // typed address that matches no row leaves the shown name unchanged.
    for (const Row& row : rows_) {
      if (row.address != selectedIPAddress_ || row.host.empty()) continue;
      view_->SetPrinterNameText(PrinterNameForDisplay(ServiceTextForDisplay(row.host)));
      break;
    }
  }
  EndSession();
  return true;
}

void BonjourModuleController::clickedCancel() {
  StopBrowsing();
  ipAddressField_ = fieldAtOpen_;
  setBIDIStatusON(checkBoxAtOpen_);
  // The store is rewritten only when the check box wrote to it after the dialog opened. Otherwise
  // the record is left exactly as it was.
  if (storedChanged_ && store_) store_->StoreAddress(storedAddressAtOpen_, storedTwoWayAtOpen_);
  storedChanged_ = false;
  EndSession();
}

void BonjourModuleController::setBIDIStatusON(bool on) {
  checkBox_ = on;
  labelsGrey_ = !on;
  fieldReadOnly_ = !on;
  Notify();
}

void BonjourModuleController::greyoutConfigureButton(bool grey) {
  configureEnabled_ = !grey;
  Notify();
}

void BonjourModuleController::greyoutBIDICheckbox(bool grey) {
  checkBoxEnabled_ = !grey;
  Notify();
}

void BonjourModuleController::shouldHide() {
  // When the dialog is open, it goes through the full Cancel path so the saved state is restored.
  // When it is closed, only the browser and the timer are stopped.
  if (sessionRunning_) {
    clickedCancel();
  } else {
    StopBrowsing();
  }
}

void BonjourModuleController::SetAddressFieldText(const std::string& text) {
  // While two-way is off the field is read-only, so typing is ignored and only loading or
  // selecting a row can change it.
  if (fieldReadOnly_) return;
  ipAddressField_ = text;
}

void BonjourModuleController::StopBrowsing() {
  // The rows stay listed after this, but with browser_ reset every listener callback returns
  // early, so late browser events change nothing.
  if (host_) host_->CancelTimer();
  if (browser_) {
    browser_->Stop();
    browser_.reset();
  }
  for (Row& row : rows_) row.resolving = false;
  progressVisible_ = false;
}

void BonjourModuleController::EndSession() {
  // EndModal is called at most once per session, even if OK or Cancel runs twice. Notify comes
  // first so the host redraws the closed state before the modal loop ends.
  bool wasRunning = sessionRunning_;
  sessionRunning_ = false;
  Notify();
  if (wasRunning && host_) host_->EndModal();
}

// Linear search by name and domain. Returns -1 when the service is absent.
int BonjourModuleController::FindRow(const DiscoveredService& service) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (SameService(rows_[i].service, service)) return static_cast<int>(i);
  }
  return -1;
}

void BonjourModuleController::ServiceFound(const DiscoveredService& service) {
  if (!browser_) return;
  int index = FindRow(service);
  // A service already listed under another type only adds that type to the row's type list. The
  // row is not duplicated and the list is not resorted.
  if (index >= 0) {
    std::vector<std::string>& types = rows_[static_cast<size_t>(index)].types;
    if (std::find(types.begin(), types.end(), service.type) == types.end()) {
      types.push_back(service.type);
    }
    return;
  }
  if (rows_.size() >= kMaxServices) return;
  Row row;
  row.service = service;
  row.types = {service.type};
  // The display name is cleaned, while the raw service stays in row.service for matching later
  // callbacks.
  row.name = ServiceTextForDisplay(service.name);
  rows_.push_back(std::move(row));
  Sort();
  // Before the first batch is complete, new rows wait for BrowseBatchDone. After it, each new row
  // is resolved at once.
  if (batchDone_) {
    InitServiceResolve();
  } else {
    Notify();
  }
}

void BonjourModuleController::ServiceRemoved(const DiscoveredService& service) {
  if (!browser_) return;
  int index = FindRow(service);
  if (index < 0) return;
  std::vector<std::string>& types = rows_[static_cast<size_t>(index)].types;
  types.erase(std::remove(types.begin(), types.end(), service.type), types.end());
  // The row goes only when its last type is removed. With rows 0 to 4 and row 3 selected, removing
  // row 1 moves the selection to 2.
  if (!types.empty()) return;
  rows_.erase(rows_.begin() + index);
  if (selectedRow_ == index) {
    selectedRow_ = -1;
  } else if (selectedRow_ > index) {
    --selectedRow_;
  }
  Notify();
}

void BonjourModuleController::BrowseBatchDone() {
  if (!browser_) return;
  batchDone_ = true;
  InitServiceResolve();
}

void BonjourModuleController::ServiceResolved(const DiscoveredService& service,
                                              const std::string& host, const std::string& ipv4) {
  if (!browser_) return;
  int index = FindRow(service);
  if (index < 0) return;
  Row& row = rows_[static_cast<size_t>(index)];
  row.resolving = false;
  // A result that is not a dotted IPv4, such as an empty or IPv6 text, leaves the row without an
  // address but no longer resolving.
  if (ParseIPv4(ipv4)) {
    row.address = ipv4;
    row.host = host;
  }
  // The progress indicator hides only after the last pending resolve comes in. The list is
  // resorted because an address sort can move this row.
  if (std::none_of(rows_.begin(), rows_.end(), [](const Row& r) { return r.resolving; })) {
    progressVisible_ = false;
  }
  Sort();
  Notify();
}

void BonjourModuleController::BrowserFailed(const std::string& reason) {
  if (!browser_) return;
  // The failure text is shown, and the rows and browser are kept.
  statusLine_ = reason;
  progressVisible_ = false;
  Notify();
}

std::optional<uint32_t> ParseIPv4(std::string_view text) {
  uint32_t value = 0;
  size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= text.size() || text[pos] != '.') return std::nullopt;
      ++pos;
    }
    size_t start = pos;
    unsigned octet = 0;
    // Reading stops after three digits, so "1234.1.1.1" reads 123 and then fails because the next
    // character is '4', not '.'.
    while (pos < text.size() && pos - start < 3 && text[pos] >= '0' && text[pos] <= '9') {
      octet = octet * 10 + static_cast<unsigned>(text[pos] - '0');
      ++pos;
    }
    size_t digits = pos - start;
    if (digits == 0 || octet > 255 || (digits > 1 && text[start] == '0')) return std::nullopt;
    value = value << 8 | octet;
  }
  if (pos != text.size()) return std::nullopt;
  return value;
}

namespace {

// Encodes one code point as one to four UTF-8 bytes. U+00E9 becomes 0xC3 0xA9, from 0xC0|(0xE9>>6)
// and 0x80|(0xE9&0x3F).
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | cp >> 6));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | cp >> 12));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | cp >> 18));
    out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// One code point from `text` at `pos`; U+FFFD (advancing one byte) for an
// invalid, overlong or surrogate sequence.
uint32_t NextCodePoint(std::string_view text, size_t& pos) {
  constexpr uint32_t kBad = 0xFFFD;
  unsigned char lead = static_cast<unsigned char>(text[pos]);
  // The lead byte sets the length: 110xxxxx is 2 bytes, 1110xxxx is 3 and 11110xxx is 4. A stray
  // continuation byte or a byte of 0xF8 and above gets length 0.
  size_t length = lead < 0x80         ? 1
                  : (lead >> 5) == 6  ? 2
                  : (lead >> 4) == 14 ? 3
                  : (lead >> 3) == 30 ? 4
                                      : 0;
  if (length == 0 || pos + length > text.size()) {
    ++pos;
    return kBad;
  }
  // Keeps the payload bits of the lead byte: 0x1F for 2 bytes, 0x0F for 3 and 0x07 for 4.
  uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[pos + i]);
    if ((c & 0xC0) != 0x80) {
      ++pos;
      return kBad;
    }
    cp = cp << 6 | (c & 0x3F);
  }
  // Overlong forms fail the minimum check. For example, C0 80 decodes to 0, which is below 0x80,
  // so it gives U+FFFD and the position moves one byte on.
  static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kBad;
  }
  pos += length;
  return cp;
}

bool Unsafe(uint32_t cp) {
  // Flags C0 and C1 controls, DEL, the line and paragraph separators, the bidi embedding, override
  // and isolate controls, LRM and RLM, and the byte-order mark. Each becomes U+FFFD, so a service
  // name cannot break or reorder the line it is shown in.
  return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || (cp >= 0x2028 && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E || cp == 0x200F || cp == 0xFEFF;
}

}  // namespace

std::string ServiceTextForDisplay(std::string_view raw, size_t maxChars) {
  std::string out;
  size_t chars = 0;
  for (size_t pos = 0; pos < raw.size();) {
    // maxChars counts code points. The ellipsis is added only when more text remains, so a text of
    // exactly maxChars is kept whole. With maxChars 3, "abcd" gives "abc…", and with maxChars 0
    // any non-empty text gives "…" alone.
    if (chars == maxChars) {
      out += "\xE2\x80\xA6";  // …
      break;
    }
    uint32_t cp = NextCodePoint(raw, pos);
    AppendUtf8(out, Unsafe(cp) ? 0xFFFD : cp);
    ++chars;
  }
  return out;
}
