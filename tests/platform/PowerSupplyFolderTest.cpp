/*
 * Tests PowerSupplyFolder::read, which turns a power-supply folder tree into power source
 * descriptions, and BatteryReader::read, which reduces those descriptions to one BatteryState. The
 * fixture builds a fresh folder per test, with one subfolder per supply and one file per
 * attribute. The cases cover the percentage from energy or charge, falling back to the capacity
 * file, and skipping device-scoped and absent batteries. They also cover adapter state that comes
 * only from a listed line supply, and empty results for a desktop or a missing folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/PowerSupplyFolder.h"

using namespace orlavo;

namespace {

class PowerSupplyFolderTest : public testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep parallel runs and different tests apart. The removal
        // clears anything left by a run that crashed.
        root_ = std::filesystem::temp_directory_path() /
                ("orlavo-power-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // The kernel ends each attribute with a line feed.
    void supply(const std::string& name, const std::map<std::string, std::string>& attributes) {
        std::filesystem::create_directories(root_ / name);
        for (const auto& [key, value] : attributes) {
            std::ofstream(root_ / name / key) << value << "\n";
        }
    }

    std::filesystem::path root_;
};

} // namespace

TEST_F(PowerSupplyFolderTest, LaptopOnTheAdapter) {
    supply("AC", {{"type", "Mains"}, {"online", "1"}});
    supply("BAT0", {{"type", "Battery"},
                    {"present", "1"},
                    {"status", "Charging"},
                    {"energy_now", "23500000"},
                    {"energy_full", "47000000"},
                    {"capacity", "49"},
                    {"time_to_full_now", "5430"}});
    const auto sources = PowerSupplyFolder::read(root_);
    ASSERT_EQ(sources.size(), 1U);
    EXPECT_EQ(sources[0].type, PowerSourceDescription::internalBattery);
    // The raw energy figures are kept. The percentage comes from their ratio, 23500000 / 47000000
    // = 50, not from the capacity file's 49.
    EXPECT_EQ(sources[0].currentCapacity, 23500000);
    EXPECT_EQ(sources[0].maxCapacity, 47000000);
    EXPECT_EQ(sources[0].isCharging, true);
    EXPECT_EQ(sources[0].powerSourceState, "AC Power");
    // time_to_full_now is in seconds: 5430 / 60 = 90.5 gives 90 minutes, with the half minute
    // dropped.
    EXPECT_EQ(sources[0].timeToFullCharge, 90);
    EXPECT_FALSE(sources[0].timeToEmpty);
    // BatteryState holds the percentage first and the minutes left last.
    EXPECT_EQ(BatteryReader::read(sources), (BatteryState{50, true, true, 90}));
}

TEST_F(PowerSupplyFolderTest, CapacityFallbacks) {
    struct Case {
        std::map<std::string, std::string> attributes;
        std::optional<int> percent;
    };
    // 1000 / 3000 charge gives 33. A zero full energy or a non-numeric energy falls back to the
    // capacity file. A capacity with trailing junk counts as no value at all.
    const Case cases[] = {
        {{{"charge_now", "1000"}, {"charge_full", "3000"}, {"capacity", "90"}}, 33},
        {{{"energy_now", "1000"}, {"energy_full", "0"}, {"capacity", "77"}}, 77},
        {{{"energy_now", "garbage"}, {"energy_full", "100"}, {"capacity", "64"}}, 64},
        {{{"capacity", "12abc"}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty battery folder, so no attribute from the case before
        // leaks in.
        std::filesystem::remove_all(root_ / "BAT0");
        auto attributes = c.attributes;
        attributes["type"] = "Battery";
        supply("BAT0", attributes);
        const auto state = BatteryReader::read(PowerSupplyFolder::read(root_));
        EXPECT_EQ(state ? std::optional(state->percent) : std::nullopt, c.percent);
    }
}

TEST_F(PowerSupplyFolderTest, SkipsPeripheralsAndAbsentBatteries) {
    supply("ADP1", {{"type", "Mains"}, {"online", "0"}});
    // A battery with present 0 is skipped even though it reports a capacity. The device-scoped
    // battery and USB supply are skipped too, leaving BAT1: 3600 s gives 60 minutes, and an
    // offline adapter gives false.
    supply("BAT0", {{"type", "Battery"}, {"present", "0"}, {"capacity", "10"}});
    supply(
        "BAT1",
        {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "64"}, {"time_to_empty_now", "3600"}});
    supply("hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "5"}});
    supply("ucsi-source-psy-USBC000:001", {{"type", "USB"}, {"scope", "Device"}, {"online", "1"}});
    EXPECT_EQ(BatteryReader::read(PowerSupplyFolder::read(root_)), (BatteryState{64, false, false, 60}));
}

TEST_F(PowerSupplyFolderTest, AdapterStateOnlyWhereALineSupplyIsListed) {
    supply("BAT0", {{"type", "Battery"}, {"capacity", "80"}, {"status", "Full"}});
    // With no line supply listed, the adapter state stays unknown rather than false. A "Full"
    // status means not charging.
    EXPECT_FALSE(PowerSupplyFolder::read(root_).at(0).powerSourceState);
    supply("ucsi-source-psy-USBC000:001", {{"type", "USB"}, {"online", "1"}});
    EXPECT_EQ(BatteryReader::read(PowerSupplyFolder::read(root_)),
              (BatteryState{80, false, true, std::nullopt}));
}

TEST_F(PowerSupplyFolderTest, DesktopAndMissingFolder) {
    supply("AC", {{"type", "Mains"}, {"online", "1"}});
    // Only a mains supply gives no sources, and a missing folder gives an empty list rather than
    // an error.
    EXPECT_TRUE(PowerSupplyFolder::read(root_).empty());
    EXPECT_TRUE(PowerSupplyFolder::read(root_ / "missing").empty());
}
