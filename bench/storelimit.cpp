// The store limit: writes BYTES bytes to FILE (or standard output) from one
// buffer refilled before every write, the least work any generator can do
// for output of that size. The buffer is refilled with glibc's memset, or
// with --stores by aligned 64-byte stores (AVX-512 where the processor has
// it, 32 or 16 bytes wide otherwise, as many a store); --buffer=N sets its
// size (default 1 MiB; give the size of kombinace's blocks to compare with them).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

using Stores64 = unsigned char __attribute__((vector_size(64)));
using Stores32 = unsigned char __attribute__((vector_size(32)));
using Stores16 = unsigned char __attribute__((vector_size(16)));

template <typename Vector>
inline void storeAll(unsigned char* to, std::size_t size, unsigned char value)
{
    const Vector v = value - Vector{};
    std::size_t at = 0;
    // Unrolled further (as -O3 does), the loop was slower here.
#pragma GCC unroll 2
    for (; at + sizeof v <= size; at += sizeof v)
        *reinterpret_cast<Vector*>(to + at) = v;
    std::memset(to + at, value, size - at);
}

__attribute__((target("avx512f,avx512bw,prefer-vector-width=512"))) void store64(unsigned char* to, std::size_t size, unsigned char value)
{
    storeAll<Stores64>(to, size, value);
}
__attribute__((target("avx2"))) void store32(unsigned char* to, std::size_t size, unsigned char value)
{
    storeAll<Stores32>(to, size, value);
}

void fillWithStores(unsigned char* to, std::size_t size, unsigned char value)
{
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
        store64(to, size, value);
    else if (__builtin_cpu_supports("avx2"))
        store32(to, size, value);
    else
        storeAll<Stores16>(to, size, value);
}

} // namespace

int main(int argc, char** argv)
{
    bool stores = false;
    std::size_t block = std::size_t{1} << 20;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-' && argv[arg][1] == '-'; ++arg) {
        const std::string option = argv[arg];
        if (option == "--stores")
            stores = true;
        else if (option.rfind("--buffer=", 0) == 0)
            block = std::size_t(std::atoll(option.c_str() + 9));
        else
            argc = 0;
    }
    if (argc - arg < 1 || argc - arg > 2 || block == 0) {
        std::fprintf(stderr, "usage: storelimit [--stores] [--buffer=BYTES] BYTES [FILE]\n");
        return 2;
    }
    long long remaining = std::atoll(argv[arg]);
    const int fd = argc - arg == 2 ? open(argv[arg + 1], O_WRONLY | O_CREAT | O_TRUNC, 0666) : STDOUT_FILENO;
    if (fd < 0) {
        std::perror(argv[arg + 1]);
        return 1;
    }
    auto* buffer = static_cast<unsigned char*>(std::aligned_alloc(64, (block + 63) / 64 * 64));
    unsigned char fill = 'I';
    while (remaining > 0) {
        const std::size_t size = remaining < static_cast<long long>(block) ? std::size_t(remaining) : block;
        if (stores)
            fillWithStores(buffer, size, fill);
        else
            std::memset(buffer, fill, size);
        fill ^= 'I' ^ 'l';
        std::size_t done = 0;
        while (done < size) {
            const ssize_t written = write(fd, buffer + done, size - done);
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
    std::free(buffer);
    return close(fd) == 0 ? 0 : 1;
}
