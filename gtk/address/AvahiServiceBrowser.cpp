/*
 * Browses the network for printer services through an Avahi client driven by the GLib default main
 * context, and turns Avahi's C callbacks into calls on a ServiceBrowserListener. Start makes the
 * poll, the client and one service browser per entry of kPrinterServiceTypes. The free callback
 * functions cast their userdata back to the browser, or to a Pending, and forward to
 * OnClientState, OnBrowse and OnResolved. Each outstanding resolve lives in resolves_ until its
 * callback or CancelResolves frees it. Fail silences the listener while the Avahi objects stay
 * until Stop frees them.
 */
#include "gtk/address/AvahiServiceBrowser.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/error.h>
#include <avahi-glib/glib-watch.h>
#include <glib.h>

#include <algorithm>

// One per outstanding resolve, handed to Avahi as the resolver's userdata; resolves_ owns it
// through a unique_ptr, so its address stays fixed while it is moved around in the vector.
struct AvahiNetworkBrowser::Pending {
  AvahiNetworkBrowser* owner;
  DiscoveredService service;
  AvahiServiceResolver* resolver = nullptr;
};

namespace {

// Maps a null string from Avahi to an empty one so it can build a std::string.
const char* Text(const char* s) {
  return s ? s : "";
}

void ClientCallback(AvahiClient* client, AvahiClientState state, void* userdata) {
  static_cast<AvahiNetworkBrowser*>(userdata)->OnClientState(client, state);
}

void BrowseCallback(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                    AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                    AvahiLookupResultFlags, void* userdata) {
  static_cast<AvahiNetworkBrowser*>(userdata)->OnBrowse(event, name, type, domain, interface,
                                                        protocol);
}

void ResolveCallback(AvahiServiceResolver*, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                     const char*, const char*, const char*, const char* host,
                     const AvahiAddress* address, uint16_t, AvahiStringList*,
                     AvahiLookupResultFlags, void* userdata) {
  auto* pending = static_cast<AvahiNetworkBrowser::Pending*>(userdata);
  char text[AVAHI_ADDRESS_STR_MAX] = "";
  // Found only for an IPv4 address that formats into text; a failure event, a missing address or
  // another protocol all report not found, and the host is then withheld too.
  bool found = event == AVAHI_RESOLVER_FOUND && address && address->proto == AVAHI_PROTO_INET &&
               avahi_address_snprint(text, sizeof text, address);
  pending->owner->OnResolved(pending, found, found ? host : nullptr, found ? text : nullptr);
}

}  // namespace

AvahiNetworkBrowser::~AvahiNetworkBrowser() {
  Stop();
}

void AvahiNetworkBrowser::Start(ServiceBrowserListener* listener) {
  // Stop first, so a second Start frees the previous poll, client and browsers and starts from
  // empty counts.
  Stop();
  listener_ = listener;
  poll_ = avahi_glib_poll_new(nullptr, G_PRIORITY_DEFAULT);
  // Fail clears listener_, so the caller hears BrowserFailed once and nothing more.
  if (!poll_) return Fail("Network browsing could not start.");
  int error = 0;
  // The state callback may run inside avahi_client_new, before client_ is set.
  AvahiClient* client = avahi_client_new(avahi_glib_poll_get(poll_), AvahiClientFlags(0),
                                         ClientCallback, this, &error);
  if (!client) {
    avahi_glib_poll_free(poll_);
    poll_ = nullptr;
    return Fail(error == AVAHI_ERR_NO_DAEMON
                    ? std::string("No network browsing: the Avahi daemon is not running. Type the "
                                  "printer's address.")
                    : std::string("No network browsing: ") + avahi_strerror(error) + ".");
  }
  client_ = client;
  for (std::string_view type : kPrinterServiceTypes) {
    // The type is copied into a temporary string for a terminated C string; its c_str stays valid
    // until the end of this call.
    AvahiServiceBrowser* browser = avahi_service_browser_new(
        client_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, std::string(type).c_str(), nullptr,
        AvahiLookupFlags(0), BrowseCallback, this);
    if (!browser) {
      // Browsers made so far stay in browsers_ with the client; Stop frees them.
      return Fail(std::string("No network browsing: ") +
                  avahi_strerror(avahi_client_errno(client_)));
    }
    browsers_.push_back(browser);
  }
}

void AvahiNetworkBrowser::Stop() {
  // Resolvers and browsers are freed before the client they were made from, and the client before
  // the poll it runs on.
  CancelResolves();
  for (AvahiServiceBrowser* browser : browsers_) avahi_service_browser_free(browser);
  browsers_.clear();
  browsersDone_ = 0;
  instances_.clear();
  if (client_) avahi_client_free(client_);
  client_ = nullptr;
  if (poll_) avahi_glib_poll_free(poll_);
  poll_ = nullptr;
  listener_ = nullptr;
}

void AvahiNetworkBrowser::Fail(const std::string& reason) {
  // Often called from inside Avahi's callbacks: the objects are freed later
  // by Stop(), only the listener hears nothing more.
  ServiceBrowserListener* listener = listener_;
  listener_ = nullptr;
  if (listener) listener->BrowserFailed(reason);
}

void AvahiNetworkBrowser::Resolve(const DiscoveredService& service) {
  // Without a client (not started, stopped, or failed to start) the request is dropped and the
  // listener hears nothing.
  if (!client_) return;
  auto pending = std::make_unique<Pending>();
  pending->owner = this;
  pending->service = service;
  pending->resolver =
      avahi_service_resolver_new(client_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, service.name.c_str(),
                                 service.type.c_str(), service.domain.c_str(), AVAHI_PROTO_INET,
                                 AvahiLookupFlags(0), ResolveCallback, pending.get());
  if (!pending->resolver) {
    // A resolver that cannot be made is answered at once with an empty host and address, as a
    // failed resolve is.
    if (listener_) listener_->ServiceResolved(service, "", "");
    return;
  }
  resolves_.push_back(std::move(pending));
}

void AvahiNetworkBrowser::CancelResolves() {
  for (auto& pending : resolves_) avahi_service_resolver_free(pending->resolver);
  resolves_.clear();
}

void AvahiNetworkBrowser::OnClientState(AvahiClient* client, int state) {
  // Only the failure state matters, and nothing is reported once the listener has been silenced.
  if (state != AVAHI_CLIENT_FAILURE || !listener_) return;
  // Only once the client is ours: a failure inside avahi_client_new is
  // reported by its answer instead.
  if (client_ && client == client_) {
    Fail(std::string("Network browsing stopped: ") + avahi_strerror(avahi_client_errno(client)));
  }
}

void AvahiNetworkBrowser::OnBrowse(int event, const char* name, const char* type,
                                   const char* domain, int, int) {
  if (!listener_) return;
  switch (event) {
    case AVAHI_BROWSER_NEW:
    case AVAHI_BROWSER_REMOVE: {
      DiscoveredService service{Text(name), Text(type), Text(domain)};
      Key key{service.name, service.type, service.domain};
      if (event == AVAHI_BROWSER_NEW) {
        // Counts per name, type and domain: a printer seen on two interfaces gives NEW twice, so
        // the count goes 0 to 2 with one ServiceFound; the first REMOVE brings it to 1 silently,
        // the second to 0 with ServiceRemoved. A REMOVE for an unknown key is ignored.
        if (instances_[key]++ == 0) listener_->ServiceFound(service);
      } else {
        auto it = instances_.find(key);
        if (it == instances_.end()) return;
        if (--it->second == 0) {
          instances_.erase(it);
          listener_->ServiceRemoved(service);
        }
      }
      break;
    }
    case AVAHI_BROWSER_ALL_FOR_NOW:
      // Each browser reports ALL_FOR_NOW; with three service types the listener hears
      // BrowseBatchDone on the third.
      if (++browsersDone_ == browsers_.size()) listener_->BrowseBatchDone();
      break;
    case AVAHI_BROWSER_FAILURE:
      Fail(std::string("Network browsing failed: ") + avahi_strerror(avahi_client_errno(client_)));
      break;
    default:
      break;
  }
}

void AvahiNetworkBrowser::OnResolved(Pending* pending, bool found, const char* host,
                                     const char* ipv4) {
  // The Pending is looked up by address; if it is no longer in resolves_, the callback is ignored.
  auto it = std::find_if(resolves_.begin(), resolves_.end(),
                         [pending](const auto& p) { return p.get() == pending; });
  if (it == resolves_.end()) return;
  // Taken out of resolves_ before the listener is called, so the listener may call Resolve or
  // CancelResolves without touching this Pending.
  std::unique_ptr<Pending> done = std::move(*it);
  resolves_.erase(it);
  // Freeing a resolver inside its own callback is allowed.
  avahi_service_resolver_free(done->resolver);
  if (listener_) {
    listener_->ServiceResolved(done->service, found ? Text(host) : "", found ? Text(ipv4) : "");
  }
}

// Returns the Avahi implementation behind the ServiceBrowser interface.
std::unique_ptr<ServiceBrowser> MakeAvahiServiceBrowser() {
  return std::make_unique<AvahiNetworkBrowser>();
}
