// The channel's contract against the host's dispatch: every method of the contract has a
// handler, names outside it (by a letter's case, too) have none, and the arguments the
// contract's calls carry are what the host reads.
#include "channel/vpn_contract.h"
#include "fake_platform.h"
#include "host/core/call_arguments.h"
#include "host/core/vpn_handler.h"

#include <gtest/gtest.h>

#include <set>

namespace kes::test {
namespace {

TEST(Contract, EveryMethodHasAHandler) {
    for (vpn::Method m : vpn::kMethods) {
        SCOPED_TRACE(std::string(vpn::methodName(m)));
        FakePlatform f;
        EXPECT_FALSE(host::HandleVpnCall(f.platform(), vpn::call::plain(m).envelope()).isNotImplemented());
    }
}

TEST(Contract, NamesAreExactAndDistinct) {
    std::set<std::string_view> names;
    for (vpn::Method m : vpn::kMethods) {
        EXPECT_EQ(vpn::methodNamed(vpn::methodName(m)), m);
        names.insert(vpn::methodName(m));
    }
    EXPECT_EQ(names.size(), vpn::kMethods.size());
    for (vpn::Method m : vpn::kLibraryMethods)
        EXPECT_TRUE(names.count(vpn::methodName(m)));

    const std::string outsiders[] = {"Connect",     "connect ",     "", std::string("status\0", 7),
                                     "kernelready", "disconnectAll"};
    for (const std::string& outside : outsiders) {
        SCOPED_TRACE(outside);
        EXPECT_EQ(vpn::methodNamed(outside), std::nullopt);
        FakePlatform f;
        const auto files = f.files;
        const auto dirs = f.dirs;
        EXPECT_TRUE(host::HandleVpnCall(f.platform(), {outside, {}}).isNotImplemented());
        EXPECT_TRUE(f.runs.empty());
        EXPECT_EQ(f.files, files);
        EXPECT_EQ(f.dirs, dirs);
    }
}

TEST(Contract, TheHostReadsWhatTheCallsCarry) {
    for (vpn::Method m : vpn::kMethods) {
        SCOPED_TRACE(std::string(vpn::methodName(m)));
        const vpn::Call call = vpn::call::withConfiguration(m, "[Interface]\n");
        EXPECT_EQ(call.method, m);
        EXPECT_EQ(host::configurationText(call.args), vpn::takesConfiguration(m) ? "[Interface]\n" : "");
        EXPECT_EQ(call.envelope().method, vpn::methodName(m));
    }
    EXPECT_EQ(host::configurationText(vpn::call::connect("a").args), "a");
    EXPECT_EQ(host::configurationText(vpn::call::connectProxy("{}").args), "{}");
    EXPECT_EQ(host::configurationText(vpn::call::connectSingbox("{ }").args), "{ }");
    EXPECT_EQ(host::proxyPort(vpn::call::setProxy(20810).args), 20810);
    EXPECT_EQ(host::proxyPort(vpn::call::plain(vpn::Method::SetProxy).args), host::kDefaultProxyPort);
}

} // namespace
} // namespace kes::test
