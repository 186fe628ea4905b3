// Writes the program's own icon (the signpost on silver) as a PNG of the given size, so that the
// desktop's icon theme shows exactly the picture compiled into the program.
#include <QImage>
#include <cstdio>
#include <cstdlib>

#include "resources/Icons.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.png SIZE\n", argv[0]);
        return 2;
    }
    const int size = std::atoi(argv[2]);
    QImage icon(SignpostOnSilver);
    if (icon.isNull() || size <= 0) {
        std::fprintf(stderr, "%s: cannot make a %s pixel icon\n", argv[0], argv[2]);
        return 1;
    }
    // The icon is pixel art: larger sizes keep its hard edges.
    if (icon.width() != size)
        icon = icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!icon.convertToFormat(QImage::Format_ARGB32).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
