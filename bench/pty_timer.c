/* Times full-screen programs from the far side of a pseudo-terminal, the way
 * a user sees them: bytes count once they have arrived at the terminal.
 *
 *   pty_timer frame OUT -- DIR COMMAND...
 *       writes the program's first frame (all it writes until it is quiet)
 *       to the file OUT and prints its size.
 *   pty_timer start RUNS -- PROGRAM [:: PROGRAM]...
 *       learns the size of each program's first frame in a warm-up run,
 *       then prints RUNS lines, each with every program's microseconds from
 *       just before the fork until that many bytes have arrived.
 *   pty_timer echo KEYS KEY RESET -- PROGRAM [:: PROGRAM]...
 *       starts every program, sends each its PREP one byte at a time, learns
 *       the size of KEY's echo, then prints KEYS lines, each with every
 *       program's microseconds from writing KEY until its echo has arrived.
 *       RESET (untimed; may be empty) follows each key, so that every key
 *       meets the same screen.
 *
 * A PROGRAM is DIR COMMAND... for start and DIR PREP COMMAND... for echo; a
 * "::" ends each (the last one may have it too). Ahead of the figures, start
 * and echo print a line "# bytes: ..." with the learned sizes.
 *
 * The programs take turns within each line, in an order that rotates from
 * line to line, so that a change in the machine's load (a build next door)
 * falls on all of them alike. Each runs on its own 80x25 pty in DIR, which
 * is also its HOME, with only the environment set here, so that nothing of
 * the caller's shell makes one slower than another. Anything odd goes to
 * standard error; the figures alone go to standard output. */

#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* Quiet for this long means the program has written all it will. */
enum { quiet_ms = 300 };
/* Between timed keys: long enough for a late byte to show up. */
enum { settle_ms = 20 };
/* A program that has written nothing for this long will not finish. */
enum { stall_ms = 5000 };
enum { most_programs = 8 };

struct program {
  const char *dir;
  const char *prep;
  char **argv;
  pid_t pid;
  int master;
  long expected; /* bytes of the first frame, or of one echo */
  int late;      /* echoes that went on past the expected bytes */
};

static struct program programs[most_programs];
static int program_count;

static double now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

static void die(const struct program *p, const char *what) {
  fprintf(stderr, "pty_timer: %s: %s\n", p->argv[0], what);
  exit(1);
}

static void spawn(struct program *p) {
  struct winsize size = {.ws_row = 25, .ws_col = 80};
  p->pid = forkpty(&p->master, NULL, NULL, &size);
  if (p->pid < 0) die(p, "forkpty failed");
  if (p->pid == 0) {
    static char home[4200];
    snprintf(home, sizeof home, "HOME=%s", p->dir);
    char *environment[] = {"TERM=xterm", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                           "PATH=/usr/local/bin:/usr/bin:/bin", home, NULL};
    if (chdir(p->dir) == 0) execvpe(p->argv[0], p->argv, environment);
    _exit(127);
  }
}

/* Reads until `want` bytes have come (when want > 0) or nothing has come for
 * `wait_ms`; returns how many came. Stops early when the program has gone.
 * With want > 0 it reads no further than want, so that a surplus is left
 * for the next read to find. */
static long drain(int master, long want, int wait_ms, FILE *keep) {
  char buffer[65536];
  long got = 0;
  while (want <= 0 || got < want) {
    struct pollfd ready = {master, POLLIN, 0};
    int n = poll(&ready, 1, wait_ms);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    size_t room = sizeof buffer;
    if (want > 0 && (size_t)(want - got) < room) room = (size_t)(want - got);
    ssize_t r = read(master, buffer, room);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break; /* EIO: the program has ended */
    if (keep != NULL) fwrite(buffer, 1, (size_t)r, keep);
    got += r;
  }
  return got;
}

/* SIGTERM, the orderly end the programs know; SIGKILL if that fails. To the
 * whole process group: a wrapper such as strace blocks it for itself and
 * only ends, with its report, once the program it runs has ended. */
static void finish(struct program *p) {
  kill(-p->pid, SIGTERM);
  double give_up = now_us() + 2e6;
  int status;
  while (waitpid(p->pid, &status, WNOHANG) == 0) {
    if (now_us() > give_up) {
      kill(-p->pid, SIGKILL);
      waitpid(p->pid, &status, 0);
      break;
    }
    /* Keep reading so that a goodbye never blocks on a full pty. */
    if (drain(p->master, 0, 10, NULL) == 0) usleep(1000);
  }
  close(p->master);
}

static void send_bytes(const struct program *p, const char *bytes) {
  size_t size = strlen(bytes);
  if (size > 0 && write(p->master, bytes, size) != (ssize_t)size) die(p, "write to the pty failed");
}

static void send_byte(const struct program *p, char byte) {
  char bytes[2] = {byte, 0};
  send_bytes(p, bytes);
}

/* Splits "PROGRAM [:: PROGRAM]..." in place; a PROGRAM has `fixed` leading
 * words (DIR, and PREP for echo) before its command. */
static void read_programs(char **words, int fixed) {
  while (*words != NULL) {
    if (program_count == most_programs) {
      fputs("pty_timer: too many programs\n", stderr);
      exit(2);
    }
    struct program *p = &programs[program_count++];
    char **end = words;
    while (*end != NULL && strcmp(*end, "::") != 0) ++end;
    if (end - words <= fixed) {
      fputs("pty_timer: a program without a command\n", stderr);
      exit(2);
    }
    p->dir = words[0];
    p->prep = fixed > 1 ? words[1] : "";
    p->argv = words + fixed;
    words = *end != NULL ? end + 1 : end;
    *end = NULL;
  }
}

/* The line's turn of program `i` in round `round`. */
static struct program *turn(int round, int i) {
  return &programs[(round + i) % program_count];
}

/* The learned sizes, as a comment line ahead of the figures. */
static void print_sizes(void) {
  printf("# bytes:");
  for (int i = 0; i < program_count; ++i) printf(" %ld", programs[i].expected);
  putchar('\n');
}

static void print_line(const double *times) {
  for (int i = 0; i < program_count; ++i) printf(i ? " %.1f" : "%.1f", times[i]);
  putchar('\n');
}

static int frame_mode(const char *path) {
  FILE *out = fopen(path, "wb");
  struct program *p = &programs[0];
  if (out == NULL) die(p, "cannot write the frame file");
  spawn(p);
  long size = drain(p->master, 0, quiet_ms, out);
  finish(p);
  fclose(out);
  if (size == 0) die(p, "the program wrote nothing");
  printf("%ld\n", size);
  return 0;
}

static int start_mode(int runs) {
  for (int i = 0; i < program_count; ++i) {
    struct program *p = &programs[i];
    spawn(p);
    p->expected = drain(p->master, 0, quiet_ms, NULL);
    finish(p);
    if (p->expected == 0) die(p, "the program wrote nothing");
  }
  print_sizes();
  double times[most_programs];
  for (int run = 0; run < runs; ++run) {
    for (int i = 0; i < program_count; ++i) {
      struct program *p = turn(run, i);
      double start = now_us();
      spawn(p);
      long got = drain(p->master, p->expected, stall_ms, NULL);
      times[p - programs] = now_us() - start;
      finish(p);
      if (got < p->expected) die(p, "a first frame came short");
    }
    print_line(times);
  }
  return 0;
}

static int echo_mode(int keys, char key, const char *reset) {
  for (int i = 0; i < program_count; ++i) {
    struct program *p = &programs[i];
    spawn(p);
    if (drain(p->master, 0, quiet_ms, NULL) == 0) die(p, "the program wrote nothing");
    for (const char *c = p->prep; *c; ++c) {
      send_byte(p, *c);
      drain(p->master, 0, quiet_ms, NULL);
    }
    /* Twice: the first key may change more than the line (a "modified"
     * mark); the second shows what every later key costs. */
    for (int round = 0; round < 2; ++round) {
      send_byte(p, key);
      p->expected = drain(p->master, 0, quiet_ms, NULL);
      send_bytes(p, reset);
      drain(p->master, 0, quiet_ms, NULL);
    }
    if (p->expected == 0) die(p, "the key was not echoed");
  }
  print_sizes();
  double times[most_programs];
  for (int k = 0; k < keys; ++k) {
    for (int i = 0; i < program_count; ++i) {
      struct program *p = turn(k, i);
      double start = now_us();
      send_byte(p, key);
      long got = drain(p->master, p->expected, stall_ms, NULL);
      times[p - programs] = now_us() - start;
      if (got < p->expected) die(p, "an echo came short");
      if (drain(p->master, 0, settle_ms, NULL) > 0) ++p->late;
      send_bytes(p, reset);
      if (*reset) drain(p->master, 0, settle_ms, NULL);
    }
    print_line(times);
  }
  for (int i = 0; i < program_count; ++i) {
    struct program *p = &programs[i];
    finish(p);
    if (p->late > 0) {
      fprintf(stderr, "pty_timer: %s: %d of %d echoes went on past the learned %ld bytes\n",
              p->argv[0], p->late, keys, p->expected);
    }
  }
  return 0;
}

static void usage(void) {
  fputs("usage: pty_timer frame OUT -- DIR COMMAND...\n"
        "       pty_timer start RUNS -- DIR COMMAND... [:: DIR COMMAND...]...\n"
        "       pty_timer echo KEYS KEY RESET -- DIR PREP COMMAND... [:: ...]...\n",
        stderr);
  exit(2);
}

int main(int argc, char **argv) {
  int dashes = 1;
  while (dashes < argc && strcmp(argv[dashes], "--") != 0) ++dashes;
  if (dashes + 1 >= argc) usage();
  setvbuf(stdout, NULL, _IOLBF, 0);
  const char *mode = argv[1];
  if (strcmp(mode, "frame") == 0 && dashes == 3) {
    read_programs(argv + dashes + 1, 1);
    if (program_count == 1) return frame_mode(argv[2]);
  } else if (strcmp(mode, "start") == 0 && dashes == 3) {
    read_programs(argv + dashes + 1, 1);
    return start_mode(atoi(argv[2]));
  } else if (strcmp(mode, "echo") == 0 && dashes == 5 && strlen(argv[3]) == 1) {
    read_programs(argv + dashes + 1, 2);
    return echo_mode(atoi(argv[2]), argv[3][0], argv[4]);
  }
  usage();
  return 2;
}
