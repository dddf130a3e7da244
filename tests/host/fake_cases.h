#pragma once
// The cases both sets of fakes pass through the host's handler, the Linux stand-in's and the
// Windows ones under wine: the configurations they are given, and what the host then sees.
#include "channel_harness.h"

#include "host/platform/platform.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kes::test::fake_cases {

std::string keyOf(char c);
std::string tunnelConf(const std::string& extra = "");
std::string proxyConf(std::uint16_t port, const std::string& outboundType = "direct");
Value conf(const std::string& text);
// The id in a pid file of the component folder, 0 when there is none.
host::ProcessId pidIn(const std::string& name);

// Bounded real-time poll (10 s): a safety bound on other processes, not a product duration.
bool eventually(const std::function<bool()>& done);

// `installed` says whether the tunnel service is installed, as the system shows it.
void tunnelFaultsAndRefusals(ChannelHarness& channel, const std::function<bool()>& installed);
void fallbackProxyCarriesTrafficFromItsBoundAddress(ChannelHarness& channel);
void aSecondConnectProxyReplacesTheFirstProcess(ChannelHarness& channel);
void aConfigurationSingboxCannotUseEndsItAtOnce(ChannelHarness& channel);
void elevatedSingboxIsEndedByTaskkill(ChannelHarness& channel);
// "stats" of the fake tunnel, read from its service's own configuration interface: its
// counters grow at the configuration's rates while it runs; nothing once it is down.
void theTunnelsCountersComeFromItsService(ChannelHarness& channel);

} // namespace kes::test::fake_cases
