/*
 * Paints the program icon and the toolbar pictures in code. Each picture is drawn in a 32-unit
 * coordinate space by a draw function. paintedIcon and ProgramIconImage scale the painter by
 * size/32 for each size they make, so one drawing serves every size from 16 to 256 pixels. Toolbar
 * pictures join a base drawing to a plus or cross badge, chosen by the button key in ToolbarIcon.
 */
#include "mainwindow/ProgramIcons.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

// Draws on a 32 x 32 canvas; the painter is scaled for the other sizes so every size stays sharp.
using Drawing = std::function<void(QPainter&)>;

// Each pixmap starts transparent, so only the drawn shapes show. The painter is ended before the
// pixmap is added, so the icon receives the finished drawing.
QIcon paintedIcon(const Drawing& draw)
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // At 16 pixels the factor is 0.5, so a 3.5-unit stroke comes out 1.75 pixels wide.
        painter.scale(size / 32.0, size / 32.0);
        draw(painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void drawPadlock(QPainter& p)
{
    p.setPen(QPen(QColor(90, 90, 100), 3.5));
    p.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, so 0 to 180*16 draws the upper half of the
    // ellipse as the shackle's arch. The two lines below carry its legs down into the body, which
    // starts at y 14.
    p.drawArc(QRectF(9, 3, 14, 16), 0, 180 * 16);
    p.drawLine(QPointF(9, 11), QPointF(9, 15));
    p.drawLine(QPointF(23, 11), QPointF(23, 15));
    p.setPen(QPen(QColor(150, 100, 10), 1.2));
    p.setBrush(QColor(235, 180, 40));
    p.drawRoundedRect(QRectF(5, 14, 22, 16), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 45, 5));
    // The keyhole is this circle with the narrow slot below it.
    p.drawEllipse(QPointF(16, 20.5), 2.6, 2.6);
    p.drawRect(QRectF(15, 21, 2, 5.5));
}

void drawCard(QPainter& p)
{
    p.setPen(QPen(QColor(70, 90, 120), 1.2));
    p.setBrush(QColor(250, 250, 252));
    p.drawRoundedRect(QRectF(2.5, 6.5, 24, 18), 2, 2);
    p.setBrush(QColor(120, 160, 210));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(5.5, 10, 6, 6));
    p.drawRoundedRect(QRectF(4.5, 16.5, 8, 5), 2, 2);
    p.setPen(QPen(QColor(130, 140, 160), 1.5));
    p.drawLine(QPointF(15, 12), QPointF(23, 12));
    p.drawLine(QPointF(15, 16), QPointF(23, 16));
    p.drawLine(QPointF(15, 20), QPointF(21, 20));
}

void drawFolder(QPainter& p)
{
    p.setPen(QPen(QColor(160, 115, 20), 1.2));
    p.setBrush(QColor(240, 200, 90));
    QPainterPath path;
    path.moveTo(2.5, 8);
    path.lineTo(11, 8);
    path.lineTo(13.5, 10.5);
    path.lineTo(27.5, 10.5);
    path.lineTo(27.5, 25.5);
    path.lineTo(2.5, 25.5);
    path.closeSubpath();
    p.drawPath(path);
    p.setBrush(QColor(250, 220, 120));
    p.drawRect(QRectF(2.5, 13, 25, 12.5));
}

// The badge sits in the lower-right quarter, centred at (24,24) with radius 7.5, over the base
// drawing. Its white ring sets it apart from the picture beneath. add chooses a green plus;
// otherwise it is a red cross.
void drawBadge(QPainter& p, bool add)
{
    const QColor fill = add ? QColor(40, 150, 60) : QColor(200, 40, 40);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(fill);
    p.drawEllipse(QPointF(24, 24), 7.5, 7.5);
    p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::RoundCap));
    if (add) {
        p.drawLine(QPointF(24, 19.5), QPointF(24, 28.5));
        p.drawLine(QPointF(19.5, 24), QPointF(28.5, 24));
    } else {
        // The cross arms run 3.2 units each way from the centre along both diagonals.
        p.drawLine(QPointF(20.8, 20.8), QPointF(27.2, 27.2));
        p.drawLine(QPointF(27.2, 20.8), QPointF(20.8, 27.2));
    }
}

void drawPrinter(QPainter& p)
{
    p.setPen(QPen(QColor(90, 90, 90), 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9.5, 3.5, 13, 9));
    p.setBrush(QColor(170, 175, 185));
    p.drawRoundedRect(QRectF(3.5, 11.5, 25, 12), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9.5, 19.5, 13, 9));
    p.setPen(QPen(QColor(130, 130, 130), 1));
    p.drawLine(QPointF(12, 23), QPointF(20, 23));
    p.drawLine(QPointF(12, 26), QPointF(18, 26));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 170, 60));
    p.drawEllipse(QPointF(24.5, 15), 1.5, 1.5);
}

void drawHelp(QPainter& p)
{
    p.setPen(QPen(QColor(25, 80, 160), 1.2));
    p.setBrush(QColor(50, 120, 210));
    p.drawEllipse(QRectF(2.5, 2.5, 27, 27));
    QFont font;
    font.setBold(true);
    // The pixel size is in the 32-unit space and scales with the painter, so the question mark
    // keeps its proportion at every size.
    font.setPixelSize(20);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(2.5, 2.5, 27, 27), Qt::AlignCenter, QStringLiteral("?"));
}

void drawExit(QPainter& p)
{
    p.setPen(QPen(QColor(110, 70, 30), 1.2));
    p.setBrush(QColor(190, 140, 80));
    p.drawRect(QRectF(4.5, 3.5, 14, 25));
    p.setBrush(QColor(90, 55, 20));
    p.drawEllipse(QPointF(15.5, 16), 1.3, 1.3);
    p.setPen(QPen(QColor(200, 40, 40), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The shaft leaves the door at its handle, and both heads meet its tip at (29,16).
    p.drawLine(QPointF(16, 16), QPointF(29, 16));
    p.drawLine(QPointF(24, 11), QPointF(29, 16));
    p.drawLine(QPointF(24, 21), QPointF(29, 16));
}

} // namespace

QList<int> ProgramIconSizes()
{
    // The sizes of ProgramIcon and of the installed icon files. These include 22, 128 and 256,
    // which the toolbar pictures do not have.
    return {16, 22, 24, 32, 48, 64, 128, 256};
}

// Drawn on an image, not a pixmap, so that the build can make the icon files without a display.
// packaging/torvanel.svg is the same padlock for the scalable icon: change both together.
QImage ProgramIconImage(int size)
{
    // The format keeps an alpha channel, so the area outside the padlock stays transparent once
    // filled.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0);
    drawPadlock(painter);
    painter.end();
    return image;
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : ProgramIconSizes())
        icon.addPixmap(QPixmap::fromImage(ProgramIconImage(size)));
    return icon;
}

QIcon ToolbarIcon(const QString& key)
{
    if (key == QLatin1String("Add Account"))
        return paintedIcon([](QPainter& p) {
            drawCard(p);
            drawBadge(p, true);
        });
    if (key == QLatin1String("Delete Category"))
        return paintedIcon([](QPainter& p) {
            drawFolder(p);
            drawBadge(p, false);
        });
    if (key == QLatin1String("Delete Account"))
        return paintedIcon([](QPainter& p) {
            drawCard(p);
            drawBadge(p, false);
        });
    if (key == QLatin1String("Print"))
        return paintedIcon(drawPrinter);
    if (key == QLatin1String("Help"))
        return paintedIcon(drawHelp);
    if (key == QLatin1String("Close"))
        return paintedIcon(drawExit);
    // Any other key falls through to a null icon, including one that differs only in letter case.
    return {};
}
