#pragma once
// One network thread's share of the connections, with what its sessions need from the rest
// of the server: the room state's thread and service, the settings, the HTTP routes, the ways
// into and out of the state thread from this network thread, and the heartbeat of its
// connections. A session keeps a reference to its lane instead of to each of these.

#include <functional>

#include <boost/asio/io_context.hpp>

#include "roomservice/Handover.h"
#include "roomservice/Heartbeat.h"
#include "roomservice/HttpRoutes.h"
#include "roomservice/Outbox.h"
#include "roomservice/Settings.h"

namespace qa::roomd {

class Service;

// What a connection has for the state thread: its admission, a request, its end.
struct StateWork {
    std::function<void()> work;
    void run() { work(); }
};

struct Lane {
    Lane(Service& s, const Settings& set, const HttpRoutes& r, boost::asio::io_context& stateIo,
         boost::asio::io_context& network)
        : service(s), settings(set), routes(r), state(stateIo), inbox(network, stateIo), outbox(stateIo, network),
          heartbeat(network, set.timeouts.idle) {}
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;

    boost::asio::io_context& network() { return outbox.network(); }

    Service& service;
    const Settings& settings;
    const HttpRoutes& routes;
    boost::asio::io_context& state;
    // What the lane's connections hand over in one turn of the network thread reaches the
    // state thread in one post, which wakes it once for all of it.
    Handover<StateWork> inbox;  // network thread
    Outbox outbox;
    Heartbeat heartbeat;  // network thread
};

}  // namespace qa::roomd
