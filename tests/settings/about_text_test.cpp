// The About window's version line, with and without a version and a build.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "settings/about_text.h"

namespace quorvale {
namespace {

TEST(AboutText, TheVersionLineJoinsVersionAndBuildAndFallsBackWhenEitherIsMissing) {
    struct Case {
        std::string version;
        std::optional<std::string> build;
        std::string line;
    };
    const Case cases[] = {
        {"3.1", std::string("87"), "3.1 \u00B7 Build 87"},
        {"3.1", std::nullopt, "3.1"},
        {"3.1", std::string(""), "3.1"},
        {"", std::string("87"), "1.0 \u00B7 Build 87"},
        {"", std::nullopt, "1.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(aboutVersionLine(c.version, c.build), c.line) << c.version << " / " << c.build.value_or("none");
    }
}

}  // namespace
}  // namespace quorvale
