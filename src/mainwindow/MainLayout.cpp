/*
 * Geometry helpers for the main window's layout: they clamp the split between tree and list and
 * choose where the window reopens. RestoredPlacement asks PlacementReachable whether the saved
 * rectangle can still be reached, falls back otherwise, then fits the choice into the screen area
 * it overlaps most. Nothing here touches widgets or settings, so each function depends only on its
 * arguments.
 */
#include "mainwindow/MainLayout.h"

#include <algorithm>

// The upper bound is applied last, so it wins when windowWidth is less than twice edge. For
// example, x=100, windowWidth=2000, edge=1500 first rises to 1500, then drops to 500.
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
        // A frame smaller than 100 by 40 only needs to be wholly on one screen; the isEmpty test
        // rejects a zero-sized frame, whose wanted size would otherwise be 0 and always met.
        return visible.width() >= wantWidth && visible.height() >= wantHeight && !visible.isEmpty();
    });
}

QRect RestoredPlacement(const QRect& saved, const QRect& fallback, const QList<QRect>& areas)
{
    QRect place = PlacementReachable(saved, areas) ? saved : fallback;
    if (areas.isEmpty())
        return place;
    // The screen that holds most of the window.
    QRect area = areas.front();
    // Starting below zero lets the first area win even when the window overlaps no area at all, so
    // a placement off every screen is fitted to the first area.
    qint64 most = -1;
    for (const QRect& candidate : areas) {
        const QRect common = place.intersected(candidate);
        const qint64 size = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (size > most) {
            most = size;
            area = candidate;
        }
    }
    // A placement that already fits is returned unmoved, even if part of it hangs off the screen.
    if (place.width() <= area.width() && place.height() <= area.height())
        return place;
    // Shrinking first keeps each clamp range valid, since the width then never exceeds the area's.
    // For example, 2000x1500 on a 1920x1040 area at (0,0) becomes 1920x1040 placed at left 0, top
    // 0.
    place.setSize(place.size().boundedTo(area.size()));
    place.moveLeft(std::clamp(place.left(), area.left(), area.left() + area.width() - place.width()));
    place.moveTop(std::clamp(place.top(), area.top(), area.top() + area.height() - place.height()));
    return place;
}
