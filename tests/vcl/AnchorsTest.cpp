/*
 * Checks that SetAnchors keeps each anchored edge at its distance from the matching edge of the
 * parent while the parent grows and shrinks back, and that a later call replaces the anchors of an
 * earlier one.
 */
#include <QWidget>
#include <gtest/gtest.h>

#include "Anchors.h"

namespace {

struct AnchorCase {
    const char* name;
    unsigned anchors;
    QRect atDesign; // in a 624 x 441 parent
    QRect atLarge;  // the parent at 900 x 600
};

// Each large rectangle keeps the design margins. The chart's right gap of 624 - 271 - 345 = 8 and
// bottom gap of 441 - 8 - 430 = 3 give 900 - 271 - 8 = 621 by 600 - 8 - 3 = 589; the right-only
// box moves from 500 to 900 - 74 - 50 = 776.
const AnchorCase AnchorCases[] = {
    {"log: left, top, bottom", akLeft | akTop | akBottom, {0, 248, 265, 150}, {0, 248, 265, 309}},
    {"chart: all four", akLeft | akTop | akRight | akBottom, {271, 8, 345, 430}, {271, 8, 621, 589}},
    {"button: left, bottom", akLeft | akBottom, {8, 408, 113, 25}, {8, 567, 113, 25}},
    {"group: left, top", akLeft | akTop, {0, 8, 265, 217}, {0, 8, 265, 217}},
    {"right only", akRight | akTop, {500, 10, 50, 20}, {776, 10, 50, 20}},
    {"none keeps left and top", 0, {30, 40, 50, 20}, {30, 40, 50, 20}},
};

TEST(Anchors, KeepTheAnchoredEdgesThroughResizes) {
    QWidget window;
    auto* parent = new QWidget(&window);
    parent->resize(624, 441);
    window.resize(1000, 700);
    window.show();
    std::vector<QWidget*> controls;
    for (const AnchorCase& c : AnchorCases) {
        auto* control = new QWidget(parent);
        control->setGeometry(c.atDesign);
        SetAnchors(control, c.anchors);
        controls.push_back(control);
    }

    parent->resize(900, 600);
    for (std::size_t i = 0; i < std::size(AnchorCases); ++i) {
        SCOPED_TRACE(AnchorCases[i].name);
        EXPECT_EQ(controls[i]->geometry(), AnchorCases[i].atLarge);
    }
    // Back at the design size, every control must land on its first rectangle, so repeated resizes
    // leave no drift.
    parent->resize(624, 441);
    for (std::size_t i = 0; i < std::size(AnchorCases); ++i) {
        SCOPED_TRACE(AnchorCases[i].name);
        EXPECT_EQ(controls[i]->geometry(), AnchorCases[i].atDesign);
    }
}

TEST(Anchors, ASecondCallReplacesTheFirst) {
    QWidget window;
    auto* parent = new QWidget(&window);
    parent->resize(624, 441);
    window.resize(1000, 700);
    window.show();
    auto* control = new QWidget(parent);
    control->setGeometry(8, 408, 113, 25);
    SetAnchors(control, akLeft | akTop | akRight | akBottom);
    // Had the first anchors stayed, the control would also stretch; with left and bottom only, it
    // moves down by 600 - 441 = 159 and keeps 113 x 25.
    SetAnchors(control, akLeft | akBottom);

    parent->resize(900, 600);
    EXPECT_EQ(control->geometry(), QRect(8, 567, 113, 25));
}

} // namespace
