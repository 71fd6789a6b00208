#pragma once
// Settings supplied for a build. Each program links one set: the release settings, or the probe
// host's (an update endpoint on this machine and a test key).
namespace tavrin::config::build_settings {
const char* update_endpoint();
const char* update_public_key();
const char* dev_server_url();
}  // namespace tavrin::config::build_settings
