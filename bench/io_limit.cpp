// The I/O limit of a conversion, for whole-process comparisons: reads IN in pieces of 1 MiB, as
// the kernel's streams read, and writes the first BYTES of what it read into OUT (made anew) in
// pieces of the same size, so that it moves the bytes a conversion of IN into a file of BYTES
// moves and does nothing else.
//   io_limit IN OUT BYTES
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: io_limit IN OUT BYTES\n");
        return 2;
    }
    const int in = open(argv[1], O_RDONLY);
    const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) {
        std::perror("io_limit: open");
        return 1;
    }
    long long left = std::atoll(argv[3]);
    std::vector<char> piece(1 << 20);
    for (;;) {
        const ssize_t got = read(in, piece.data(), piece.size());
        if (got < 0) {
            std::perror("io_limit: read");
            return 1;
        }
        if (got == 0) break;
        const ssize_t wanted = left < got ? static_cast<ssize_t>(left) : got;
        if (wanted > 0 && write(out, piece.data(), static_cast<std::size_t>(wanted)) != wanted) {
            std::perror("io_limit: write");
            return 1;
        }
        left -= wanted;
    }
    return close(out) == 0 && close(in) == 0 ? 0 : 1;
}
