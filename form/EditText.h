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

// A one-line field keeps of what is put into it only what comes before the
// first line break, as a one-line edit of Windows does with a paste: a name
// copied with its line end, or a line break pasted as the separator, would
// otherwise stay in the field unseen. Text is the field's text with the new
// part ending at Cursor (the text before held no line break); Cursor ends
// up behind what was kept of the new part.
void KeepFirstLine(std::u16string& Text, std::size_t& Cursor);
