// The host program's start-up decisions over the in-memory machine: when it gives way to an
// elevated copy of itself, what that copy is started with, and what the library receives.
#include "fake_platform.h"

#include "host/main/scene_graph_choice.h"
#include "host/main/startup.h"
#include "host/main/title_bar_theme.h"

#include <gtest/gtest.h>

using namespace kes;
using namespace kes::host;
using Status = ElevatedStart::Status;
using Args = std::vector<std::string>;

namespace {

struct StartCase {
    const char* name;
    bool elevated;
    Status prompt;
    Args args;
    bool relaunched;
    Args appArguments;
    bool minimized = false;
    Args relaunchArgs = {"--kes-elevated"};
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class StartupTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartupTest, RelaunchAndArguments) {
    const StartCase& c = GetParam();
    test::FakePlatform fake;
    fake.elevated = c.elevated;
    int prompts = 0;
    fake.prompt = [&](const std::string&, const Args&) {
        ++prompts;
        return c.prompt;
    };
    Startup s = decideStartup(c.args, fake.platform().elevation, fake.platform().paths);
    EXPECT_EQ(s.relaunched, c.relaunched);
    EXPECT_EQ(s.appArguments, c.appArguments);
    EXPECT_EQ(s.minimized, c.minimized);
    const bool checked =
        !c.elevated && std::find(c.args.begin(), c.args.end(), "--kes-elevated") == c.args.end();
    EXPECT_EQ(prompts, checked ? 1 : 0);
    if (c.relaunched) {
        // Only the switches go to the elevated copy, whatever else this start was given.
        ASSERT_EQ(fake.relaunches.size(), 1u);
        EXPECT_EQ(fake.relaunches[0].program, fake.exePath);
        EXPECT_EQ(fake.relaunches[0].args, c.relaunchArgs);
    } else {
        EXPECT_TRUE(fake.relaunches.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupTest,
    ::testing::Values(
        StartCase{"UnelevatedPromptAccepted", false, Status::Started, {"a", "b"}, true, {}},
        StartCase{"UnelevatedPromptDeclined", false, Status::Cancelled, {"a", "b"}, false, {"a", "b"}},
        StartCase{"UnelevatedStartFailed", false, Status::Failed, {}, false, {}},
        StartCase{"AlreadyElevated", true, Status::Started, {"a"}, false, {"a"}},
        StartCase{"SwitchWithoutRights", false, Status::Started, {"--kes-elevated"}, false, {}},
        StartCase{"SwitchTwice",
                  false,
                  Status::Started,
                  {"x", "--kes-elevated", "y", "--kes-elevated", "z"},
                  false,
                  {"x", "y", "z"}},
        // Only the exact whole argument is the switch.
        StartCase{"LookalikesAreNotTheSwitch",
                  true,
                  Status::Started,
                  {"--KES-ELEVATED", "--kes-elevated=1"},
                  false,
                  {"--KES-ELEVATED", "--kes-elevated=1"}},
        StartCase{"LookalikesStillRelaunch", false, Status::Started, {"--kes-elevated "}, true, {}},
        // The start at sign-in: hidden here, and in the elevated copy.
        StartCase{"MinimizedSurvivesTheRelaunch",
                  false,
                  Status::Started,
                  {"a", "--minimized"},
                  true,
                  {},
                  false,
                  {"--kes-elevated", "--minimized"}},
        StartCase{"MinimizedElevatedCopy",
                  false,
                  Status::Started,
                  {"--kes-elevated", "--minimized", "b"},
                  false,
                  {"b"},
                  true},
        StartCase{
            "MinimizedDeclinedGoesOnHidden", false, Status::Cancelled, {"--minimized"}, false, {}, true},
        StartCase{"MinimizedLookalike",
                  true,
                  Status::Started,
                  {"--minimised", "-minimized"},
                  false,
                  {"--minimised", "-minimized"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ThemeCase {
    const char* name;
    std::optional<RegValue> value;
    std::optional<bool> dark;
};

void PrintTo(const ThemeCase& c, std::ostream* os) {
    *os << c.name;
}

class TitleBarThemeTest : public ::testing::TestWithParam<ThemeCase> {};

TEST_P(TitleBarThemeTest, FollowsAppsUseLightTheme) {
    test::FakePlatform fake;
    if (GetParam().value)
        fake.registry[kPersonalizeKey][kAppsUseLightTheme] = *GetParam().value;
    EXPECT_EQ(darkTitleBarWanted(fake.platform().registry), GetParam().dark);
}

INSTANTIATE_TEST_SUITE_P(Cases, TitleBarThemeTest,
                         ::testing::Values(ThemeCase{"Dark", RegDword{0}, true},
                                           ThemeCase{"Light", RegDword{1}, false},
                                           ThemeCase{"OtherNumberIsLight", RegDword{7}, false},
                                           ThemeCase{"Unreadable", std::nullopt, std::nullopt},
                                           ThemeCase{"NotADword", RegText{"0"}, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// The scene graph: the software one only when nothing in the environment chose and the system
// would rasterise in software; the system is not even asked when the environment chose.
struct SceneGraphCase {
    const char* name;
    const char* quickBackend;
    const char* rhiBackend;
    Rasteriser rasteriser;
    bool software;
    bool asked;
};

void PrintTo(const SceneGraphCase& c, std::ostream* os) {
    *os << c.name;
}

class SceneGraphTest : public ::testing::TestWithParam<SceneGraphCase> {};

TEST_P(SceneGraphTest, SoftwareOnlyWithoutAGpuAndWithoutAChoice) {
    const SceneGraphCase& c = GetParam();
    int asked = 0;
    const bool software = softwareSceneGraphWanted({c.quickBackend, c.rhiBackend}, [&] {
        ++asked;
        return c.rasteriser;
    });
    EXPECT_EQ(software, c.software);
    EXPECT_EQ(asked > 0, c.asked);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, SceneGraphTest,
    ::testing::Values(
        SceneGraphCase{"SoftwareRasteriserNothingChosen", "", "", Rasteriser::software, true, true},
        SceneGraphCase{"Gpu", "", "", Rasteriser::hardware, false, true},
        SceneGraphCase{"NotKnownKeepsQtsDefault", "", "", Rasteriser::unknown, false, true},
        // as the Windows program under wine is started
        SceneGraphCase{"OpenGlAskedForOnASoftwareRasteriser", "", "opengl", Rasteriser::software, false,
                       false},
        SceneGraphCase{"Direct3dAskedFor", "", "d3d11", Rasteriser::software, false, false},
        SceneGraphCase{"QuickBackendAskedFor", "software", "", Rasteriser::hardware, false, false},
        SceneGraphCase{"BothAskedFor", "rhi", "opengl", Rasteriser::software, false, false}),
    [](const auto& info) { return std::string(info.param.name); });
