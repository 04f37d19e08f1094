// skingen: writes the run-time data of quillmap into a program folder: the
// skin files and pictures (Skins/), the help page (Help/index.html) and the
// language file (Lang0416.ini). Run at build time; everything is drawn from
// the layout description in Layout.cpp.
//
//   skingen OUTPUT_DIR [--preview PREVIEW_DIR]
#include <QDir>
#include <QFontInfo>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "HelpPage.h"
#include "LanguageFile.h"
#include "Layout.h"
#include "PanelBitmaps.h"
#include "PictureSet.h"
#include "SceneArt.h"
#include "SkinIni.h"
#include "Theme.h"
#include "UserColourTemplate.h"

using namespace qm::tools;

namespace {

// Carries the target folder and a running result through the writers. ok starts true and can only
// be cleared, so one failed file does not stop the others and main still learns of it at the end.
struct Output {
    QString skins;
    bool ok = true;

    // Each picture twice: as the window's pixels, and with twice the pixels
    // for screens scaled above 1, so captions and edges stay sharp there.
    void picture(const QString& name, int w, int h, Placement placement, const Scene& scene) {
        // Unlike &&, the &= operator evaluates its right side in any case, so the larger picture
        // is attempted even after the smaller one failed.
        ok &= saveImage(renderScene(w, h, placement, scene), skins + "/" + name);
        ok &=
            saveImage(renderScene(w, h, placement, scene, 2), skins + "/" + atTwiceThePixels(name));
    }
    void mask(const Window& window) {
        // The mask is written at window size only, with no "@2x" copy.
        ok &= saveImage(renderMask(window.width, window.height),
                        skins + "/" + QString::fromStdString(window.mask));
    }
};

// The result becomes part of the file name, so Disabled in the main set gives main_disable.jpg.
// Changing a word here renames the pictures.
const char* stateSuffix(State s) {
    switch (s) {
        case State::Over:
            return "over";
        case State::Down:
            return "down";
        case State::Disabled:
            return "disable";
        case State::Colour0:
            return "color0";
        case State::Colour1:
            return "color1";
        case State::Other:
            return "other";
        case State::Normal:
            break;
    }
    return "normal";
}

void writeMainPictures(Output& out) {
    const Window& w = mainWindow();
    out.picture(QString::fromStdString(w.background), w.width, w.height, Placement::Background,
                [](QPainter& p) { paintMainScene(p, State::Normal); });
    // Other is left out here; of all the sets, only the macro page has a picture for it.
    for (State s : {State::Normal, State::Over, State::Down, State::Disabled, State::Colour0,
                    State::Colour1}) {
        out.picture(QString("main_%1.jpg").arg(stateSuffix(s)), w.width, w.height,
                    Placement::StatePicture, [s](QPainter& p) { paintMainScene(p, s); });
    }
    out.mask(w);
    out.ok &= writeArrowSheet(out.skins);
    out.ok &= writePanelBitmaps(out.skins);
}

void writeKeyDialogPictures(Output& out) {
    const Window& w = compositeWindow();
    out.picture(QString::fromStdString(w.background), w.width, w.height, Placement::Background,
                [](QPainter& p) { paintKeyDialogScene(p, KeyPage::Key, State::Normal); });
    // Each row holds a file prefix, the page to paint and the states that get a picture. The
    // second row yields macro_normal, macro_over, macro_down, macro_disable and macro_other, each
    // in both sizes. An initializer_list does not own its elements; they live as long as this
    // array, so a row must not be kept beyond the function.
    const struct {
        const char* prefix;
        KeyPage page;
        std::initializer_list<State> states;
    } sets[] = {
        {"key", KeyPage::Key, {State::Normal, State::Over, State::Down}},
        {"macro",
         KeyPage::Macro,
         {State::Normal, State::Over, State::Down, State::Disabled, State::Other}},
        {"macro2", KeyPage::MacroEdit, {State::Normal, State::Over, State::Down, State::Disabled}},
        {"media", KeyPage::Media, {State::Normal, State::Over, State::Down}},
        {"function", KeyPage::Function, {State::Normal, State::Over, State::Down}},
    };
    for (const auto& set : sets) {
        for (State s : set.states) {
            const KeyPage page = set.page;
            out.picture(QString("%1_%2.jpg").arg(set.prefix, stateSuffix(s)), w.width, w.height,
                        Placement::StatePicture,
                        [page, s](QPainter& p) { paintKeyDialogScene(p, page, s); });
        }
    }
    out.mask(w);
}

// Shared by the four plain dialogs. The prefix names only the state pictures; the names of the
// background and the mask come from the window.
void writePlainDialogPictures(Output& out, const Window& w, const QString& prefix,
                              std::initializer_list<State> states) {
    // Capturing w by reference is enough, because picture runs the scene before it returns.
    out.picture(QString::fromStdString(w.background), w.width, w.height, Placement::Background,
                [&w](QPainter& p) { paintPlainDialogScene(p, w, State::Normal); });
    for (State s : states) {
        out.picture(QString("%1_%2.jpg").arg(prefix, stateSuffix(s)), w.width, w.height,
                    Placement::StatePicture,
                    [&w, s](QPainter& p) { paintPlainDialogScene(p, w, s); });
    }
    out.mask(w);
}

// Unmoved renders for looking at the result.
void writePreviews(const QString& dir) {
    // Preview failures do not change the exit code: saveImage reports them on stderr, and its
    // result is not kept.
    QDir().mkpath(dir);
    const Window& m = mainWindow();
    for (State s : {State::Normal, State::Over, State::Down, State::Colour1}) {
        saveImage(renderScene(m.width, m.height, Placement::Background,
                              [s](QPainter& p) { paintMainScene(p, s); }),
                  dir + QString("/main_%1.png").arg(stateSuffix(s)));
    }
    const Window& k = compositeWindow();
    // Numbers the files in list order, from key_page0.png for Key to key_page4.png for Function.
    int n = 0;
    for (KeyPage page :
         {KeyPage::Key, KeyPage::Macro, KeyPage::MacroEdit, KeyPage::Media, KeyPage::Function}) {
        saveImage(renderScene(k.width, k.height, Placement::Background,
                              [page](QPainter& p) { paintKeyDialogScene(p, page, State::Normal); }),
                  dir + QString("/key_page%1.png").arg(n++));
    }
    for (const Window* w :
         {&profileWindow(), &updateWindow(), &aboutWindow(), &autoSwitchWindow()}) {
        saveImage(renderScene(w->width, w->height, Placement::Background,
                              [w](QPainter& p) { paintPlainDialogScene(p, *w, State::Normal); }),
                  dir + "/" + QString::fromStdString(w->name) + ".png");
    }
}

// Qt's offscreen platform warns about a missing runtime folder; skingen needs none.
void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (message.startsWith(QStringLiteral("QStandardPaths:"))) {
        return;
    }
    // An installed handler replaces Qt's own output, so the remaining messages have to be printed
    // here.
    std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtFatalMsg) {
        std::abort();
    }
}

}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(quietHandler);
    // Has to happen before QGuiApplication is constructed, since that is when the platform is
    // chosen. Offscreen lets a build run without a display, and a value already in the environment
    // is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Font handling and text drawing need this object. Its constructor takes argc by reference and
    // removes the options that Qt handles itself, so the checks below see what is left.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: skingen OUTPUT_DIR [--preview PREVIEW_DIR]\n");
        return 2;
    }
    // QFontInfo describes the font that was really matched, not the one requested. A substitute
    // brings only a warning, but its text widths can differ, and with them the sizes of the key
    // legends.
    const QFontInfo face(theme::font(12));
    if (face.family() != theme::kFamily) {
        std::fprintf(stderr, "skingen: warning: font %s not found, using %s\n",
                     qPrintable(theme::kFamily), qPrintable(face.family()));
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    Output out;
    out.skins = root + "/Skins";
    // mkpath creates missing parents and also succeeds when the folder exists, so a second run
    // into the same folder works.
    if (!QDir().mkpath(out.skins) || !QDir().mkpath(root + "/Help")) {
        std::fprintf(stderr, "skingen: cannot create folders in %s\n", argv[1]);
        return 1;
    }
    // Failures take two ways from here. A writer that returns false clears ok and the rest still
    // runs, while an exception ends the run with 1 and skips the remaining files and the previews.
    try {
        writeMainPictures(out);
        writeKeyDialogPictures(out);
        // The prefix goes into the names as written, capital letter included: Profile_normal.jpg.
        writePlainDialogPictures(out, profileWindow(), "Profile",
                                 {State::Normal, State::Over, State::Down});
        // This dialog gets no Down picture.
        writePlainDialogPictures(out, updateWindow(), "update", {State::Normal, State::Over});
        writePlainDialogPictures(out, aboutWindow(), "about",
                                 {State::Normal, State::Over, State::Down});
        writePlainDialogPictures(out, autoSwitchWindow(), "autoswitch",
                                 {State::Normal, State::Over, State::Down});
        const std::string skins = out.skins.toStdString();
        for (const Window* w : {&mainWindow(), &compositeWindow(), &profileWindow(),
                                &updateWindow(), &aboutWindow(), &autoSwitchWindow()}) {
            out.ok &= writeSkinIni(skins, *w);
        }
        out.ok &= writeUserColourTemplate(skins + "/UserDengColor_3.userd");
        out.ok &= writeLanguageFile(root.toStdString() + "/Lang0416.ini");
        out.ok &= writeHelpPage(root.toStdString() + "/Help/index.html");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "skingen: %s\n", e.what());
        return 1;
    }
    // The option counts only directly after OUTPUT_DIR, and the test for four arguments makes sure
    // that argv[3] exists.
    if (argc >= 4 && std::string(argv[2]) == "--preview") {
        writePreviews(QString::fromLocal8Bit(argv[3]));
    }
    // The exit code is 1 when any of the data files failed, which lets a build stop; 2 is kept for
    // a missing argument.
    return out.ok ? 0 : 1;
}
