/* write-replace FILE SOURCE COUNT: the baseline of the save_settings benchmark. COUNT times: writes the bytes
 * of SOURCE to a new temporary file beside FILE, flushes it to disk (fsync) and renames it over FILE, as the
 * launcher's atomic writer does. The source is read once, before the first write. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: write-replace FILE SOURCE COUNT\n");
        return 2;
    }
    FILE* in = fopen(argv[2], "rb");
    if (!in) return 1;
    static char bytes[1 << 20];
    size_t size = fread(bytes, 1, sizeof bytes, in);
    fclose(in);
    int count = atoi(argv[3]);
    size_t length = strlen(argv[1]);
    char* temp = malloc(length + 16);
    for (int i = 0; i < count; ++i) {
        snprintf(temp, length + 16, "%s.tmpXXXXXX", argv[1]);
        int fd = mkstemp(temp);
        if (fd < 0) return 1;
        if (write(fd, bytes, size) != (ssize_t)size || fsync(fd) != 0 || rename(temp, argv[1]) != 0) return 1;
        close(fd);
    }
    free(temp);
    return 0;
}
