// The worked table of how a layer's stones split into pairs and quads, which
// the deal and the Level Property dialog both follow.
#pragma once

namespace testcommon {

struct SplitRow {
  int n;            // stones on the layer
  int split[4][2];  // pairs, quads for Easy, Medium, Hard, Tough
};

inline constexpr SplitRow kSplitRows[] = {
    {0, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},     {1, {{1, 0}, {0, 0}, {0, 0}, {0, 0}}},
    {5, {{1, 0}, {2, 0}, {2, 0}, {2, 0}}},     {7, {{1, 1}, {1, 1}, {3, 0}, {3, 0}}},
    {12, {{0, 3}, {2, 2}, {4, 1}, {6, 0}}},    {20, {{0, 5}, {4, 3}, {8, 1}, {10, 0}}},
    {30, {{1, 7}, {5, 5}, {11, 2}, {15, 0}}},  {96, {{0, 24}, {16, 16}, {32, 8}, {48, 0}}},
};

}  // namespace testcommon
