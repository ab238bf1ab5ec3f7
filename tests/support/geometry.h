// Points and rectangles compare and print in test checks (found by argument
// lookup, so at global scope).
#pragma once

#include <ostream>

#include "win/types.h"

inline bool operator==(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(RECT a, RECT b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline void PrintTo(POINT p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(RECT r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
