// The store limit: writes BYTES bytes to FILE (or standard output) from a
// 1 MiB buffer refilled with memset before every write, the least work any
// generator can do for output of that size.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: storelimit BYTES [FILE]\n");
        return 2;
    }
    long long remaining = std::atoll(argv[1]);
    const int fd = argc == 3 ? open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666) : STDOUT_FILENO;
    if (fd < 0) {
        std::perror(argv[2]);
        return 1;
    }
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    std::vector<char> buffer(kBlock);
    unsigned char fill = 'I';
    while (remaining > 0) {
        const std::size_t size = remaining < static_cast<long long>(kBlock) ? std::size_t(remaining) : kBlock;
        std::memset(buffer.data(), fill, size);
        fill ^= 'I' ^ 'l';
        std::size_t done = 0;
        while (done < size) {
            const ssize_t written = write(fd, buffer.data() + done, size - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                std::perror("write");
                return 1;
            }
            done += std::size_t(written);
        }
        remaining -= static_cast<long long>(size);
    }
    return close(fd) == 0 ? 0 : 1;
}
