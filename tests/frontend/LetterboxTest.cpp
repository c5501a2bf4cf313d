/*
 * Checks how a window of some size is mapped onto a fixed layout page of 1280x720, or 720x1280
 * when upright. The first test compares fit() with a table of sizes, the second sends points
 * through the resulting box in both directions, and the last covers an empty window.
 */
#include "frontend/model/Letterbox.h"

#include <gtest/gtest.h>

namespace qa::frontend {
namespace {

struct FitCase {
    int line;
    const char* reason;
    float width, height;
    float scale, offsetX, offsetY;
    Orientation orientation = Orientation::Sideways;
};

TEST(Letterbox, FitsTheReferenceUniformlyAndCentresIt) {
    // The scale is the smaller of the two side ratios, and the spare length is halved. For
    // 2400x1080 the ratios are 1.875 and 1.5, so the page is 1920 wide and leaves (2400 - 1920) /
    // 2 = 240 on the left.
    const FitCase cases[] = {
        {__LINE__, "reference size", 1280, 720, 1, 0, 0},
        {__LINE__, "half size", 640, 360, 0.5f, 0, 0},
        {__LINE__, "wider: bars left and right", 1920, 720, 1, 320, 0},
        {__LINE__, "taller: bars above and below", 1280, 1024, 1, 0, 152},
        {__LINE__, "phone 2400x1080", 2400, 1080, 1.5f, 240, 0},
        {__LINE__, "square: still sideways", 800, 800, 0.625f, 0, 175},
        {__LINE__, "upright window: the upright reference", 720, 1280, 1, 0, 0, Orientation::Upright},
        {__LINE__, "upright phone: as wide as the page", 390, 844, 390.0f / 720, 0, (844 - 1280 * 390.0f / 720) / 2,
         Orientation::Upright},
        {__LINE__, "upright and squat: bars left and right", 900, 1000, 1000.0f / 1280,
         (900 - 720 * 1000.0f / 1280) / 2, 0, Orientation::Upright},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + ": " + c.reason);
        auto box = Letterbox::fit(c.width, c.height);
        EXPECT_FLOAT_EQ(box.scale, c.scale);
        EXPECT_FLOAT_EQ(box.offsetX, c.offsetX);
        EXPECT_FLOAT_EQ(box.offsetY, c.offsetY);
        EXPECT_EQ(box.orientation, c.orientation);
        auto view = box.viewport();
        // Equal bars on both sides and the page between them must add up to the whole window.
        EXPECT_FLOAT_EQ(view.x * 2 + view.w, c.width);
        EXPECT_FLOAT_EQ(view.y * 2 + view.h, c.height);
    }
}

TEST(Letterbox, WindowPointsMapToReferenceUnits) {
    // A 1920x720 window on a screen with twice as many pixels as points.
    auto box = Letterbox::fit(3840, 1440);
    // Points become pixels first, here times 2, and only then lose the offset of 640 and the scale
    // of 2. The bar point below goes 100, 200, (200 - 640) / 2 = -220.
    auto toReference = [&](Point window) { return box.toReference(windowToOutput(window, 1920, 720, 3840, 1440)); };

    auto centre = toReference({960, 360});
    EXPECT_FLOAT_EQ(centre.x, 640);
    EXPECT_FLOAT_EQ(centre.y, 360);
    auto corner = toReference({320, 0});
    EXPECT_FLOAT_EQ(corner.x, 0);
    EXPECT_FLOAT_EQ(corner.y, 0);
    // A point in the left bar lies outside the layout, so it reaches no object.
    auto bar = toReference({100, 360});
    EXPECT_LT(bar.x, 0);
    EXPECT_FALSE((Box::reference(Orientation::Sideways).contains(bar)));

    auto back = box.toOutput(Point{640, 360});
    EXPECT_FLOAT_EQ(back.x, 1920);
    EXPECT_FLOAT_EQ(back.y, 720);
}

// With no size there is no ratio to take, so scale 1 keeps toReference() from dividing by zero.
TEST(Letterbox, ZeroSizedWindowGivesIdentity) {
    auto box = Letterbox::fit(0, 0);
    EXPECT_FLOAT_EQ(box.scale, 1);
    EXPECT_FLOAT_EQ(box.toReference({5, 7}).x, 5);
}

}  // namespace
}  // namespace qa::frontend
