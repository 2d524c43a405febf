/* The benchmark's floor: the same job as glyphtag's output, done as safely
   and with no work. Reads the whole input, writes it to a new file beside the
   output in one request, flushes it, renames it over the output and flushes
   the directory, so the new name survives a crash as the bytes do. With
   PIECE it writes in requests of that many bytes, as glyphtag does, which
   shows what the pieces alone cost on this kernel and file system.
   Usage: safecopy IN OUT [PIECE] */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  int in = open(argv[1], O_RDONLY);
  struct stat st;
  if (in < 0 || fstat(in, &st) != 0) return 1;
  size_t size = (size_t)st.st_size, got = 0;
  char* data = malloc(size + 1);
  while (data != NULL && got < size) {
    ssize_t n = read(in, data + got, size - got);
    if (n <= 0) return 1;
    got += (size_t)n;
  }
  close(in);
  char temp[4096];
  const char* slash = strrchr(argv[2], '/');
  int dir = slash == NULL ? 0 : (int)(slash - argv[2] + 1);
  snprintf(temp, sizeof temp, "%.*s.safecopy-XXXXXX", dir, argv[2]);
  int out = mkstemp(temp);
  if (data == NULL || out < 0) return 1;
  size_t piece = argc == 4 ? strtoul(argv[3], NULL, 10) : size;
  if (piece == 0) piece = size + 1;
  for (size_t done = 0; done < size;) {
    size_t n = size - done < piece ? size - done : piece;
    if (write(out, data + done, n) != (ssize_t)n) {
      unlink(temp);
      return 1;
    }
    done += n;
  }
  if (fsync(out) != 0 || close(out) != 0 || rename(temp, argv[2]) != 0) {
    unlink(temp);
    return 1;
  }
  char directory[4096];
  snprintf(directory, sizeof directory, "%.*s", dir == 0 ? 1 : dir, dir == 0 ? "." : argv[2]);
  int flush = open(directory, O_RDONLY | O_DIRECTORY);
  if (flush < 0 || fsync(flush) != 0) return 1;
  close(flush);
  return 0;
}
