// The program's entry point. The engine's start-up sequence grows here as
// its systems land.
#include <cstdio>

int main()
{
    std::fputs("Kivra: engine core not yet started.\n", stderr);
    return 0;
}
