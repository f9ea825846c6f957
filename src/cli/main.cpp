#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::puts("usage: taviron-cli COMMAND ...");
        return 0;
    }
    std::fputs("taviron-cli: no command given (try --help)\n", stderr);
    return 2;
}
