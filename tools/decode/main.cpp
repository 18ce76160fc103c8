// marqelo-decode CODER FIRST COUNT MAXPIXELS: decodes the picture on standard input for the
// program, in a process of its own, so that a decoding library that ends its process cannot
// end the program. The program starts it with its limits and reads the frames back.
#include "IsolatedDecoder.h"

int main(int argc, char *argv[])
{
    return IsolatedDecoder::runChild(argc, argv);
}
