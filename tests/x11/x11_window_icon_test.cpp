// Tests of reading _NET_WM_ICON: choosing the closest image, and surviving whatever another client put there.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/x11/x11_window_icon.h"

namespace quorvale {
namespace {

using Words = std::vector<std::uint32_t>;

// One image of one colour, as it stands in the property.
Words image(std::uint32_t width, std::uint32_t height, std::uint32_t argb) {
    Words words{width, height};
    // The product is formed in std::size_t, so it cannot wrap in 32 bits where that type is wider.
    words.insert(words.end(), std::size_t{width} * height, argb);
    return words;
}

// Images follow one another without separators, as in the property. Bare words can be mixed in to
// build broken ones: {32, 32} is a header of two words, while Words(100, green) is a hundred
// pixels.
Words join(std::initializer_list<Words> parts) {
    Words out;
    for (const Words& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

constexpr std::uint32_t red = 0xffff0000, green = 0xff00ff00, blue = 0xff0000ff;

TEST(X11WindowIcon, FindsTheImagesAndPassesOverWhatCannotBeRead) {
    const struct {
        const char* name;
        Words property;
        // Width, height and the index of the first pixel. The second of three images has its
        // pixels at 2 + 256 + 2 = 260, after the first image and its own header.
        std::vector<WindowIconImage> expected;
    } cases[] = {
        {"empty", {}, {}},
        {"a lone word", {16}, {}},
        {"three images", join({image(16, 16, red), image(32, 32, green), image(48, 48, blue)}),
         {{16, 16, 2}, {32, 32, 2 + 256 + 2}, {48, 48, 2 + 256 + 2 + 1024 + 2}}},
        {"a truncated last image", join({image(16, 16, red), {32, 32}, Words(100, green)}), {{16, 16, 2}}},
        {"a trailing width without height", join({image(2, 2, red), {7}}), {{2, 2, 2}}},
        {"zero sides are passed over", join({{0, 16}, {16, 0}, image(4, 4, red)}), {{4, 4, 6}}},
        {"more pixels claimed than there are", join({{2, 2}, Words(2, red)}), {}},
        {"a side over the limit is passed over but still skipped correctly",
         join({image(2000, 1, red), image(4, 4, green)}), {{4, 4, 2 + 2000 + 2}}},
        {"the largest side taken", image(kMaxWindowIconSide, 1, red), {{kMaxWindowIconSide, 1, 2}}},
        // 65536 × 65536 is 0 in 32-bit arithmetic: read as an empty image,
        // the 2 × 2 one behind would be found.
        {"sides whose product overflows 32 bits", join({{65536, 65536}, image(2, 2, red)}), {}},
        {"the largest sides there are", join({{0xffffffff, 0xffffffff}, image(2, 2, red)}), {}},
        {"a huge width with zero height", join({{0xffffffff, 0}, image(2, 2, red)}), {{2, 2, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An unusable image whose pixels are all there is stepped over by its stated length. One
        // that claims more than remains ends the search, since nothing then tells where another
        // would begin.
        EXPECT_EQ(windowIconImages(c.property), c.expected);
    }
}

TEST(X11WindowIcon, TakesTheImageClosestToTheWantedSideAndTheLargerOnATie) {
    const Words property = join({image(16, 16, red), image(48, 48, blue), image(32, 32, green)});
    const struct {
        // At 24 both 16 and 32 are 8 away, and at 40 both 32 and 48 are; the larger wins each
        // time, although it stands later in the property in one case and earlier in the other.
        int preferredSide;
        std::uint32_t side;
        std::uint32_t colour;
    } cases[] = {
        {16, 16, red},  {1, 16, red},     {0, 16, red},      {-5, 16, red},   {23, 16, red},
        {24, 32, green}, {32, 32, green}, {40, 48, blue},    {256, 48, blue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preferredSide);
        const std::optional<IconPixels> icon = closestWindowIcon(property, c.preferredSide);
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->width, c.side);
        EXPECT_EQ(icon->height, c.side);
        // Comparing the pixels too shows that they were taken from the chosen image and not from a
        // neighbour.
        EXPECT_EQ(icon->argb, Words(std::size_t{c.side} * c.side, c.colour));
    }
}

TEST(X11WindowIcon, ANonSquareImageCountsByItsLargerSide) {
    const Words property = join({image(8, 8, red), image(32, 4, green)});
    // By larger side, 32 is 2 away from 30 and 8 is 22 away. By smaller side, the 4 would be 26
    // away and the square image would win.
    const auto icon = closestWindowIcon(property, 30);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 32u);
    EXPECT_EQ(icon->height, 4u);
    EXPECT_EQ(icon->argb.size(), 128u);
}

TEST(X11WindowIcon, NothingUsableGivesNoIcon) {
    // Nothing at all, zero sides, 15 pixels where 16 are claimed, and a huge width with only two
    // words behind it.
    for (const Words& property : {Words{}, Words{0, 0}, join({{4, 4}, Words(15, red)}), Words{0xffffffff, 2, 1, 2}}) {
        EXPECT_FALSE(closestWindowIcon(property, 32));
    }
}

}  // namespace
}  // namespace quorvale
