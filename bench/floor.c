/* The least a full-screen terminal program can do, as the floor that the
 * side-by-side bench subtracts: put the terminal in raw mode, write a frame,
 * then write back every byte that comes, until the terminal hangs up.
 *
 * Usage: floor [FRAME-FILE]
 * The frame is read before raw mode, so its start-up floor is one read of a
 * file, one mode change and one write of the frame's bytes. */

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

static int write_all(const char *bytes, size_t size) {
  while (size > 0) {
    ssize_t n = write(STDOUT_FILENO, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    bytes += n;
    size -= (size_t)n;
  }
  return 0;
}

/* The whole file in memory, so the frame goes out in one write. */
static char *read_file(const char *path, size_t *size) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return NULL;
  size_t capacity = 1 << 16, used = 0;
  char *bytes = malloc(capacity);
  ssize_t n;
  while (bytes != NULL && (n = read(fd, bytes + used, capacity - used)) > 0) {
    used += (size_t)n;
    if (used == capacity) bytes = realloc(bytes, capacity *= 2);
  }
  close(fd);
  *size = used;
  return bytes;
}

int main(int argc, char **argv) {
  size_t frame_size = 0;
  char *frame = NULL;
  if (argc > 1 && (frame = read_file(argv[1], &frame_size)) == NULL) {
    perror(argv[1]);
    return 1;
  }
  struct termios modes;
  if (tcgetattr(STDIN_FILENO, &modes) != 0) {
    perror("floor: standard input is no terminal");
    return 1;
  }
  cfmakeraw(&modes);
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  if (frame_size > 0 && write_all(frame, frame_size) != 0) return 0;
  char buffer[256];
  for (;;) {
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    /* End of input or EIO: the terminal has hung up. */
    if (n <= 0 || write_all(buffer, (size_t)n) != 0) return 0;
  }
}
