#include "mainwindow/MainLayout.h"

#include <algorithm>

int ClampTreeWidth(int x, int windowWidth, int edge)
{
    if (x < edge)
        x = edge;
    if (x > windowWidth - edge)
        x = windowWidth - edge;
    return x;
}

bool PlacementReachable(const QRect& frame, const QList<QRect>& screens)
{
    // A corner of the title bar is enough to drag the window back, so ask for a modest piece.
    const int wantWidth = std::min(frame.width(), 100);
    const int wantHeight = std::min(frame.height(), 40);
    return std::any_of(screens.begin(), screens.end(), [&](const QRect& screen) {
        const QRect visible = frame.intersected(screen);
        return visible.width() >= wantWidth && visible.height() >= wantHeight && !visible.isEmpty();
    });
}
