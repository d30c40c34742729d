// Writes the program's icon into an icon theme folder, <folder>/<n>x<n>/apps/torvanel.png for every size,
// from the same drawing that the windows show.
#include "mainwindow/ProgramIcons.h"

#include <QDir>
#include <QImage>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int size : ProgramIconSizes()) {
        const QString apps = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        const QString file = apps + QStringLiteral("/torvanel.png");
        if (!QDir().mkpath(apps) || !ProgramIconImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "%s: could not write %s\n", argv[0], qPrintable(file));
            return 1;
        }
    }
    return 0;
}
