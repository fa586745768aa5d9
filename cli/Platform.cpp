#include "Platform.h"

// getopt wants the arguments as argv was: pointers to them, a null behind.
void TCommandLinePlatform::Point() {
    FPointers.clear();
    for (std::string& Argument : FArguments)
        FPointers.push_back(Argument.data());
    FPointers.push_back(nullptr);
}
