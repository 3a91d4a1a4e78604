// A service browser that tests drive: it records what the dialog asks and
// lets the test announce, resolve and remove services as a network would.
#pragma once

#include <string>
#include <vector>

#include "shell/ServiceBrowser.h"

// Shared by a test and its browsers: the counters and resolves record calls, and Announce, Remove,
// BatchDone and Resolve reach the listener of the latest Start only while it is set; otherwise
// they are dropped.
struct FakeNetwork {
  int starts = 0;
  int stops = 0;
  int cancels = 0;
  std::vector<std::string> resolves;  // service names asked for
  ServiceBrowserListener* listener = nullptr;
  std::string failure;  // when set, Start reports it

  static DiscoveredService Service(const std::string& name, const std::string& type = "_ipp._tcp") {
    return {name, type, "local"};
  }
  void Announce(const std::string& name, const std::string& type = "_ipp._tcp") {
    if (listener) listener->ServiceFound(Service(name, type));
  }
  void Remove(const std::string& name, const std::string& type = "_ipp._tcp") {
    if (listener) listener->ServiceRemoved(Service(name, type));
  }
  void BatchDone() {
    if (listener) listener->BrowseBatchDone();
  }
  // The service always carries the default type _ipp._tcp, whatever type it was announced with.
  void Resolve(const std::string& name, const std::string& host, const std::string& ip) {
    if (listener) listener->ServiceResolved(Service(name), host, ip);
  }
};

class FakeServiceBrowser : public ServiceBrowser {
 public:
  explicit FakeServiceBrowser(FakeNetwork* net) : net_(net) {}
  ~FakeServiceBrowser() override {
    // Clears only its own listener, so a browser started later on the same network keeps
    // receiving.
    if (net_->listener == listener_) net_->listener = nullptr;
  }
  void Start(ServiceBrowserListener* listener) override {
    ++net_->starts;
    listener_ = listener;
    net_->listener = listener;
    // The listener is registered before the failure is reported, so it stays reachable afterwards.
    if (!net_->failure.empty()) listener->BrowserFailed(net_->failure);
  }
  void Stop() override {
    ++net_->stops;
    if (net_->listener == listener_) net_->listener = nullptr;
  }
  void Resolve(const DiscoveredService& service) override {
    // Only records the name; an answer comes when the test calls FakeNetwork::Resolve.
    net_->resolves.push_back(service.name);
  }
  void CancelResolves() override { ++net_->cancels; }

 private:
  FakeNetwork* net_;
  ServiceBrowserListener* listener_ = nullptr;
};
