// Which rows of the view a rectangle of the ground covers from edge to edge:
// the sky need not be drawn there at all.
#pragma once

struct RowSpan {
    int first = 0;  // lowest row, counted from the bottom of the viewport
    int last = -1;  // highest row; last < first when no row is covered
    bool Empty() const { return last < first; }
};

// The rows whose every pixel centre lies inside the ground rectangle
// -hx..hx by -hz..hz at y = 0, seen through the given column-major modelview
// and projection matrices and viewport (x, y, width, height), with a pixel
// to spare on each side for the rasteriser's rounding.
RowSpan CoveredRows(const double model[16], const double projection[16], const int viewport[4], double hx,
                    double hz);
