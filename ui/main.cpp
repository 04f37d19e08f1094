// quillmap: the keyboard's tray application.
#include "ui/QuillmapApp.h"

int main(int argc, char** argv) {
    return qm::ui::runQuillmap(argc, argv);
}
