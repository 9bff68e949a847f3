#pragma once

// What the plot draws of its history between two moments, for a view so
// many pixel columns wide.
//
// A curve's trace is its values in time order, with a break wherever the
// line must not join two values: a frame without a value for the curve (an
// EEPROM frame, another window, a byte that came too late) and a frame that
// follows frames the host lost. Where more frames fall on one pixel column
// than can be told apart, the column keeps its lowest and highest value in
// the order they came, so a short spike still shows and the work per view
// stays bounded by its width.
//
// The halted periods are the stretches of halted frames, each from its
// first halted frame to the next frame (the target was halted until then),
// or to its last halted frame where frames were lost after it.

#include "monitor/plot/plothistory.h"

#include <vector>

struct TracePoint {
    double seconds = 0;
    double value = 0; // NaN: the line breaks here
};

std::vector<TracePoint> TraceOf(const PlotHistory& history, const CurveChoice& curve, double from, double to,
                                int columns);

struct TimeSpan {
    double from = 0;
    double to = 0;
};

// Periods closer together than one column join, so that their number too
// is bounded by the view's width.
std::vector<TimeSpan> HaltedPeriods(const PlotHistory& history, double from, double to, int columns);
