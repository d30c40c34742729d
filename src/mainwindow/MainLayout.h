#pragma once

#include <QList>
#include <QRect>

// Sizes of the main window's layout, in twips.
inline constexpr int kSplitEdge = 1500; // the tree keeps this far from either window edge
inline constexpr int kSplitDragEdge = 500; // how close the drag bar may go to either edge
inline constexpr int kDesignTreeWidth = 1965;
inline constexpr int kMinimumMainWidth = 3000;
inline constexpr int kDefaultMainLeft = 1000;
inline constexpr int kDefaultMainTop = 1000;
inline constexpr int kDefaultMainWidth = 6500;
inline constexpr int kDefaultMainHeight = 6500;

// The tree width the layout uses for a wanted width x: at least edge, then at most
// windowWidth - edge (so a window narrower than twice the edge favours the list).
int ClampTreeWidth(int x, int windowWidth, int edge);

// True when enough of the window lies on one of the screens for the user to reach it again.
bool PlacementReachable(const QRect& frame, const QList<QRect>& screens);

// Where the main window opens, its frame included, for a saved placement and the screens' available
// areas: the saved placement when the user can reach it, else the fallback; either one made to fit
// into the area of the screen it is on when it is larger (a placement saved at another scale factor
// or on a larger screen).
QRect RestoredPlacement(const QRect& saved, const QRect& fallback, const QList<QRect>& areas);
