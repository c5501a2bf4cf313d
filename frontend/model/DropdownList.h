#pragma once
// The open list of a drop-down: a panel of rows under the closed box (above it when the room
// below is short), on top of everything else while it is open. A list longer than the space
// shows a window of its rows starting at `first`, moved by the wheel.

#include "frontend/model/Geometry.h"

namespace qa::frontend {

struct DropdownList {
    Box panel;
    float rowHeight = 0;
    int first = 0;
    int rows = 0;   // how many rows are shown
    int count = 0;  // how many options there are

    // `screenHeight`: of the reference layout the field is placed in.
    static DropdownList open(const Box& field, int optionCount, int first, float screenHeight);

    // The option under `p`, or -1.
    int optionAt(Point p) const;
    Box row(int option) const;
    // The same list with its window moved by `by` rows, kept within the options.
    DropdownList scrolled(const Box& field, int by, float screenHeight) const;
};

}  // namespace qa::frontend
