// Tests of the learned minimum sizes: lowering, raising, and a damaged entry.
#include "layouts/learned_min_size_store.h"

#include <gtest/gtest.h>

#include "platform/user_defaults.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

struct LearnedSizesTest : ::testing::Test {
    UserDefaults defaults;
    testing::LogCapture log;
    LearnedMinSizeStore store{defaults, log.service()};

    // Writes the table straight into the defaults, past the store, so that tests can plant entries
    // the store itself would not write.
    void seed(const Json& table) { defaults.setObject(LearnedMinSizeStore::key, table); }
    // Dereferences the result unchecked, so it may be called only while the key holds a table.
    Json stored() const { return *defaults.object(LearnedMinSizeStore::key); }
};

TEST_F(LearnedSizesTest, LoweringTakesOnlyADimensionMoreThanTheToleranceAbove) {
    struct Case {
        const char* name;
        Json entry;
        Size actual;
        std::optional<Size> result;
        Json after;
    };
    // With a tolerance of 20, 640 against 600 is 40 too high and drops, while 480 against 470 is
    // only 10 and stays; the result carries both dimensions, changed or not. A stored 0 means
    // nothing learned and is not lowered. An entry without exactly two numbers is left untouched.
    const Case cases[] = {
        {"width lowered", Json::array({640.0, 480.0}), Size{600, 470}, Size{600, 480}, Json::array({600.0, 480.0})},
        {"within tolerance", Json::array({640.0, 480.0}), Size{630, 470}, std::nullopt, Json::array({640.0, 480.0})},
        {"nothing learned for the width", Json::array({0.0, 480.0}), Size{10, 470}, std::nullopt, Json::array({0.0, 480.0})},
        {"three numbers", Json::array({640.0, 480.0, 1.0}), Size{10, 10}, std::nullopt, Json::array({640.0, 480.0, 1.0})},
    };
    for (const Case& c : cases) {
        seed({{"org.example.Editor", c.entry}});
        EXPECT_EQ(store.lower("org.example.Editor", c.actual.width, c.actual.height, 20.0), c.result) << c.name;
        EXPECT_EQ(stored()["org.example.Editor"], c.after) << c.name;
    }
    EXPECT_FALSE(store.lower("org.example.Unknown", 10, 10, 20.0));
}

TEST_F(LearnedSizesTest, RaisingKeepsTheLargerOfEachDimension) {
    seed({{"org.example.Editor", {640.0, 480.0}}});
    // A 0 leaves that dimension alone, so the height stays 480. For an application without an
    // entry, the 0 is stored as it is.
    store.raise("org.example.Editor", 700, 0);
    EXPECT_EQ(stored()["org.example.Editor"], Json::array({700.0, 480.0}));
    store.raise("org.example.Editor", 600, 0);
    EXPECT_EQ(stored()["org.example.Editor"], Json::array({700.0, 480.0}));
    store.raise("org.example.New", 700, 0);
    EXPECT_EQ(stored()["org.example.New"], Json::array({700.0, 0.0}));
    defaults.removeObject(LearnedMinSizeStore::key);
    // With nothing to learn in either dimension, no table is created.
    store.raise("org.example.Editor", 0, 0);
    EXPECT_FALSE(defaults.object(LearnedMinSizeStore::key));
}

TEST_F(LearnedSizesTest, ADamagedEntryCostsOnlyItself) {
    seed({{"org.example.Editor", {640.0, 480.0}}, {"org.example.Broken", {"wide", "tall"}}});
    EXPECT_EQ(store.all().size(), 1u);
    EXPECT_TRUE(log.contains("Ignoring unreadable learned minimum size for org.example.Broken"));
    // Raising rewrites the table while a damaged entry sits in it, and the readable neighbours
    // must come through unchanged.
    store.raise("org.example.Other", 300, 200);
    EXPECT_EQ(stored()["org.example.Editor"], Json::array({640.0, 480.0}));
    EXPECT_EQ(stored()["org.example.Other"], Json::array({300.0, 200.0}));
}

}  // namespace
}  // namespace quorvale
