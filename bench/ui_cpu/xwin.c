/* The few X11 window look-ups and actions the preview CPU measurement needs on
 * a display without a window manager, so that it needs no X utilities:
 *   xwin main        id of quillmap's 1000 x 700 main window (nothing if none)
 *   xwin others      ids of quillmap's other viewable top-level windows
 *   xwin viewable ID exit status 0 when the window is viewable
 *   xwin close ID    ask the window to close as a window manager's close
 *                    button does (WM_DELETE_WINDOW)
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int isQuillmap(Display* display, Window w) {
    XClassHint hint = {0};
    if (!XGetClassHint(display, w, &hint)) {
        return 0;
    }
    const int ours = hint.res_name != NULL && hint.res_class != NULL &&
                     strcmp(hint.res_name, "quillmap") == 0 &&
                     strcmp(hint.res_class, "quillmap") == 0;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return ours;
}

static int isMainSize(const XWindowAttributes* a) {
    return a->width == 1000 && a->height == 700;
}

/* Prints the matching top-level windows; `main` selects the main window,
 * otherwise the viewable others. */
static void list(Display* display, int main) {
    Window root = 0, parent = 0;
    Window* children = NULL;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        return;
    }
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!isQuillmap(display, children[i]) || !XGetWindowAttributes(display, children[i], &a)) {
            continue;
        }
        if (main && isMainSize(&a)) {
            printf("0x%lx\n", (unsigned long)children[i]);
            break;
        }
        if (!main && !isMainSize(&a) && a.map_state == IsViewable) {
            printf("0x%lx\n", (unsigned long)children[i]);
        }
    }
    if (children != NULL) {
        XFree(children);
    }
}

static Window parseId(const char* text) {
    char* end = NULL;
    const unsigned long id = strtoul(text, &end, 0);
    if (end == text || *end != '\0' || id == 0) {
        fprintf(stderr, "xwin: '%s' is no window id\n", text);
        exit(2);
    }
    return (Window)id;
}

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: xwin main | others | viewable ID | close ID\n");
        return 2;
    }
    const char* what = argv[1];
    const int needsId = strcmp(what, "viewable") == 0 || strcmp(what, "close") == 0;
    if (needsId != (argc == 3) ||
        (!needsId && strcmp(what, "main") != 0 && strcmp(what, "others") != 0)) {
        fprintf(stderr, "usage: xwin main | others | viewable ID | close ID\n");
        return 2;
    }
    Window id = needsId ? parseId(argv[2]) : 0;
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "xwin: cannot open the display\n");
        return 1;
    }
    int status = 0;
    if (strcmp(what, "main") == 0 || strcmp(what, "others") == 0) {
        list(display, strcmp(what, "main") == 0);
    } else if (strcmp(what, "viewable") == 0) {
        XWindowAttributes a;
        status = XGetWindowAttributes(display, id, &a) && a.map_state == IsViewable ? 0 : 1;
    } else {
        XEvent event;
        memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, id, False, NoEventMask, &event);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return status;
}
