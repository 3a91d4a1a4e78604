// Browses the network's printers through the Avahi daemon, with the events
// delivered on the GLib main loop of the default context.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "shell/ServiceBrowser.h"

struct AvahiClient;
struct AvahiGLibPoll;
struct AvahiServiceBrowser;
struct AvahiServiceResolver;

class AvahiNetworkBrowser : public ServiceBrowser {
 public:
  AvahiNetworkBrowser() = default;
  ~AvahiNetworkBrowser() override;
  AvahiNetworkBrowser(const AvahiNetworkBrowser&) = delete;
  AvahiNetworkBrowser& operator=(const AvahiNetworkBrowser&) = delete;

  void Start(ServiceBrowserListener* listener) override;
  void Stop() override;
  void Resolve(const DiscoveredService& service) override;
  void CancelResolves() override;

  // Called from Avahi's callbacks.
  struct Pending;
  void OnClientState(AvahiClient* client, int state);
  void OnBrowse(int event, const char* name, const char* type, const char* domain, int interface,
                int protocol);
  void OnResolved(Pending* pending, bool found, const char* host, const char* ipv4);

 private:
  using Key = std::tuple<std::string, std::string, std::string>;  // name, type, domain
  void Fail(const std::string& reason);

  ServiceBrowserListener* listener_ = nullptr;
  AvahiGLibPoll* poll_ = nullptr;
  AvahiClient* client_ = nullptr;
  std::vector<AvahiServiceBrowser*> browsers_;
  size_t browsersDone_ = 0;
  // Avahi reports a service once per interface and protocol; the listener
  // hears of it once.
  std::map<Key, int> instances_;
  std::vector<std::unique_ptr<Pending>> resolves_;
};

// The browser the dialog uses by default.
std::unique_ptr<ServiceBrowser> MakeAvahiServiceBrowser();
