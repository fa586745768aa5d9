// What a window's edit shows of a text the model holds, and back. The model
// holds file names as the system gives them, bytes that are UTF-8 as a rule;
// but a name from an older system may hold a Latin-1 byte that no UTF-8
// reading has. Such a byte is shown as the lone surrogate U+DC00 + byte (as
// Python's "surrogateescape" does), which no typed text holds, and turns back
// into the byte, so that a window opens every name it is given.
#pragma once

#include <string>
#include <string_view>

// UTF-16, as the toolkits' strings hold it.
std::u16string EditText(std::string_view Bytes);
std::string ModelText(std::u16string_view Shown);
