// Network printers announced on the local network: what a browser reports
// and the narrow interface the address dialog drives. The Avahi browser
// implements it on the GLib main loop; tests feed services through it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One announced service; the name is the announcer's text, untrusted bytes.
struct DiscoveredService {
  std::string name;
  std::string type;    // e.g. "_ipp._tcp"
  std::string domain;  // e.g. "local"
};

// The service types the dialog browses, in the order a printer's row takes
// the first one found.
inline constexpr std::string_view kPrinterServiceTypes[] = {"_printer._tcp", "_ipp._tcp",
                                                            "_ipps._tcp", "_pdl-datastream._tcp"};

class ServiceBrowserListener {
 public:
  virtual ~ServiceBrowserListener() = default;
  virtual void ServiceFound(const DiscoveredService& service) = 0;
  virtual void ServiceRemoved(const DiscoveredService& service) = 0;
  // Everything the network knew when browsing started has been reported.
  virtual void BrowseBatchDone() = 0;
  // A resolve ended: the host name and the first IPv4 address, both empty
  // when the service did not resolve.
  virtual void ServiceResolved(const DiscoveredService& service, const std::string& host,
                               const std::string& ipv4) = 0;
  // Browsing cannot run (no daemon, daemon gone); one line for the user.
  virtual void BrowserFailed(const std::string& reason) = 0;
};

class ServiceBrowser {
 public:
  virtual ~ServiceBrowser() = default;
  // Starts browsing every type of kPrinterServiceTypes; events arrive later
  // on the main loop (a failure to start through BrowserFailed).
  virtual void Start(ServiceBrowserListener* listener) = 0;
  // Ends browsing and every resolve; no event arrives after it.
  virtual void Stop() = 0;
  virtual void Resolve(const DiscoveredService& service) = 0;
  virtual void CancelResolves() = 0;
};

// A service's name or host name made safe to show as one line of plain
// text: invalid UTF-8 and control or direction-override characters become
// U+FFFD, and text longer than maxChars characters ends in "…".
std::string ServiceTextForDisplay(std::string_view raw, size_t maxChars = 128);

// A dotted IPv4 address ("a.b.c.d", each 0..255, no leading zeros beyond
// one digit) as a number; nothing for any other text.
std::optional<uint32_t> ParseIPv4(std::string_view text);
