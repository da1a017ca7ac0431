/* paint-watch SECONDS [--marker TEXT] COMMAND [ARGS...]: starts COMMAND in a process group of its own on the
 * X display in DISPLAY and prints the seconds from its start until the screen shows a painted page: at
 * least MIN_COLOURS distinct colours on a grid of samples (an empty screen, or a window holding only its
 * background, shows one or two) and, with --marker, a line of the command's standard error holding TEXT
 * (the command's own word that its real content is painted; its standard error is passed on). Then ends
 * the process group. Exit 1 when that did not happen within SECONDS or the command ended first. Used by
 * bench/startup.sh for the launcher and its baseline alike. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { MIN_COLOURS = 12, GRID = 16, MAX_SEEN = 64 };

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* Distinct colours among the grid samples of the whole screen, counted up to MAX_SEEN. */
static int colours(Display* display, Window root, int width, int height) {
    XImage* image = XGetImage(display, root, 0, 0, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
    if (!image) return 0;
    unsigned long seen[MAX_SEEN];
    int count = 0;
    for (int y = GRID / 2; y < height && count < MAX_SEEN; y += GRID) {
        for (int x = GRID / 2; x < width && count < MAX_SEEN; x += GRID) {
            unsigned long pixel = XGetPixel(image, x, y);
            int known = 0;
            for (int i = 0; i < count && !known; ++i) known = seen[i] == pixel;
            if (!known) seen[count++] = pixel;
        }
    }
    XDestroyImage(image);
    return count;
}

/* Reads what the command wrote to its standard error so far, passes it on, and tells whether a line so
 * far held the marker. */
static int marker_seen(int fd, const char* marker) {
    static char line[8192];
    static size_t used = 0;
    static int seen = 0;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) {
        fwrite(chunk, 1, (size_t)n, stderr);
        for (ssize_t i = 0; i < n; ++i) {
            if (chunk[i] == '\n' || used == sizeof line - 1) {
                line[used] = '\0';
                if (strstr(line, marker)) seen = 1;
                used = 0;
            } else {
                line[used++] = chunk[i];
            }
        }
    }
    return seen;
}

int main(int argc, char** argv) {
    const char* marker = NULL;
    int first = 2;
    if (argc >= 5 && strcmp(argv[2], "--marker") == 0) {
        marker = argv[3];
        first = 4;
    }
    if (argc <= first) {
        fprintf(stderr, "usage: paint-watch SECONDS [--marker TEXT] COMMAND [ARGS...]\n");
        return 2;
    }
    double limit = atof(argv[1]);
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "paint-watch: cannot open the display\n");
        return 2;
    }
    Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    if (colours(display, root, attributes.width, attributes.height) >= MIN_COLOURS) {
        fprintf(stderr, "paint-watch: the screen is not empty before the start\n");
        return 2;
    }

    int errors[2] = {-1, -1};
    if (marker && pipe(errors) != 0) return 2;
    double start = now();
    pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        setpgid(0, 0);
        if (marker) {
            dup2(errors[1], 2);
            close(errors[0]);
            close(errors[1]);
        }
        execvp(argv[first], argv + first);
        _exit(127);
    }
    setpgid(child, child);
    if (marker) {
        close(errors[1]);
        fcntl(errors[0], F_SETFL, fcntl(errors[0], F_GETFL) | O_NONBLOCK);
    }
    int status = 1;
    for (;;) {
        double elapsed = now() - start;
        if ((!marker || marker_seen(errors[0], marker)) &&
            colours(display, root, attributes.width, attributes.height) >= MIN_COLOURS) {
            printf("%.6f\n", elapsed);
            status = 0;
            break;
        }
        if (elapsed > limit) {
            fprintf(stderr, "paint-watch: nothing painted within %.0f s\n", limit);
            break;
        }
        int child_status;
        if (waitpid(child, &child_status, WNOHANG) == child) {
            fprintf(stderr, "paint-watch: the command ended before painting\n");
            return 1;
        }
        usleep(2000);
    }
    kill(-child, SIGTERM);
    for (int i = 0; i < 200 && waitpid(child, NULL, WNOHANG) == 0; ++i) usleep(10000);
    kill(-child, SIGKILL);
    waitpid(child, NULL, 0);
    /* Let the server drop the windows before the next run looks at the screen. */
    for (int i = 0; i < 200 && colours(display, root, attributes.width, attributes.height) >= MIN_COLOURS; ++i)
        usleep(10000);
    XCloseDisplay(display);
    return status;
}
