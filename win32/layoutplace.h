#pragma once

// A control's place in the layout at 96 DPI: left, top, width and height.
struct Place {
    int left, top, width, height;
};
