#pragma once
// Which transports the update service may use in this program. A build made for tests also
// fetches over plain HTTP from this machine (its local update server); a release build takes
// HTTPS only, loopback included. Fixed per program by the settings it links.
namespace tavrin::config {

enum class UpdateTransports { HttpsOnly, HttpsOrLoopbackHttp };

UpdateTransports update_transports();

}  // namespace tavrin::config
