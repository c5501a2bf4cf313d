#pragma once
// One network thread's share of the connections, with what its sessions need from the rest
// of the server: the service (with the lock that guards the room state), the settings, the HTTP
// routes, the way in for what other threads have for this thread's connections, and the
// heartbeat of its connections. A session keeps a reference to its lane instead of to each
// of these.

#include <boost/asio/io_context.hpp>

#include "roomservice/Heartbeat.h"
#include "roomservice/HttpRoutes.h"
#include "roomservice/Outbox.h"
#include "roomservice/Settings.h"

namespace qa::roomd {

class Service;

struct Lane {
    Lane(Service& s, const Settings& set, const HttpRoutes& r, boost::asio::io_context& network)
        : service(s), settings(set), routes(r), outbox(network), heartbeat(network, set.timeouts.idle) {}
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;

    boost::asio::io_context& network() { return outbox.network(); }
    // True on this lane's network thread.
    bool onThread() { return network().get_executor().running_in_this_thread(); }

    Service& service;
    const Settings& settings;
    const HttpRoutes& routes;
    Outbox outbox;
    Heartbeat heartbeat;  // network thread
};

}  // namespace qa::roomd
