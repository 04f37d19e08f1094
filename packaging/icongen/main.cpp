// quillmap_icongen OUTDIR: writes the application icon as the program draws it
// (ui/AppIcons.cpp) into OUTDIR/hicolor/<n>x<n>/apps/io.github.quillmap.Quillmap.png
// for every size the icon is drawn at.
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <cstdio>

#include "ui/AppIcons.h"
#include "ui/MainWindowIds.h"

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillmap_icongen OUTDIR\n");
        return 2;
    }
    const QIcon icon = qm::ui::appIcon(qm::ui::ids::kIconApp);
    // The sizes come from the icon itself, so there is no second list to keep in step: a 48x48
    // picture goes to hicolor/48x48/apps. An icon without pictures ends with 1, wrong usage with
    // 2.
    const QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty()) {
        std::fprintf(stderr, "quillmap_icongen: the icon has no pictures\n");
        return 1;
    }
    for (const QSize& size : sizes) {
        const QString folder =
            QString("%1/hicolor/%2x%3/apps").arg(argv[1]).arg(size.width()).arg(size.height());
        const QString file = folder + "/io.github.quillmap.Quillmap.png";
        // QIcon can return a pixmap of another size than the one asked for. The size test below
        // rejects that, so a picture never lands in a folder named for different dimensions.
        const QPixmap pixmap = icon.pixmap(size);
        if (!QDir().mkpath(folder) || pixmap.size() != size || !pixmap.save(file, "PNG")) {
            std::fprintf(stderr, "quillmap_icongen: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
