/*
 * Turns the model's bytes into UTF-16 for an edit and back again. EditText decodes sequence by
 * sequence and gives undecodable bytes a unit of their own, which ModelText recognises and turns
 * back. KeepFirstLine works on the field's UTF-16 text alone.
 */
#include "EditText.h"

#include "Utf8.h"

namespace {

constexpr char16_t EscapeBase = 0xDC00; // U+DC80 to U+DCFF: bytes 0x80 to 0xFF

void AppendUtf16(std::u16string& Out, char32_t C) {
    if (C < 0x10000) {
        Out += static_cast<char16_t>(C);
        return;
    }
    // Surrogate pair: U+1F480 leaves 0xF480, giving 0xD83D and 0xDC80.
    C -= 0x10000;
    Out += static_cast<char16_t>(0xD800 + (C >> 10));
    Out += static_cast<char16_t>(0xDC00 + (C & 0x3FF));
}

} // namespace

std::u16string EditText(std::string_view Bytes) {
    std::u16string Shown;
    while (!Bytes.empty()) {
        // Length must be at least 1 even for a failed sequence, or the loop would not end.
        const TUtf8Sequence Sequence = DecodeUtf8(Bytes);
        if (Sequence.CodePoint)
            AppendUtf16(Shown, *Sequence.CodePoint);
        else
            for (std::size_t I = 0; I < Sequence.Length; ++I)
                Shown += static_cast<char16_t>(EscapeBase + static_cast<unsigned char>(Bytes[I]));
        Bytes.remove_prefix(Sequence.Length);
    }
    return Shown;
}

std::string ModelText(std::u16string_view Shown) {
    std::string Bytes;
    for (std::size_t I = 0; I < Shown.size(); ++I) {
        const char16_t C = Shown[I];
        // A pair's low half can lie in this range too (0xDC80 above), but the next branch consumes
        // it together with its high half, so only a lone unit gets here.
        if (C >= EscapeBase + 0x80 && C <= EscapeBase + 0xFF) {
            Bytes += static_cast<char>(C - EscapeBase);
        } else if (C >= 0xD800 && C < 0xDC00 && I + 1 < Shown.size() && Shown[I + 1] >= 0xDC00 &&
                   Shown[I + 1] < 0xE000) {
            AppendUtf8(Bytes, 0x10000 + ((char32_t(C) - 0xD800) << 10) + (Shown[I + 1] - 0xDC00));
            ++I;
        } else if (C >= 0xD800 && C < 0xE000) {
            AppendUtf8(Bytes, 0xFFFD); // a surrogate that belongs to nothing
        } else {
            AppendUtf8(Bytes, C);
        }
    }
    return Bytes;
}

void KeepFirstLine(std::u16string& Text, std::size_t& Cursor) {
    const std::size_t Break = Text.find_first_of(u"\r\n");
    if (Break == std::u16string::npos)
        return;
    // The rest of the new part goes, what followed it stays.
    const std::size_t End = Cursor > Break && Cursor <= Text.size() ? Cursor : Text.size();
    // "ab\r\ncd" with Cursor 6 before "ef" becomes "abef", Cursor 2.
    Text.erase(Break, End - Break);
    Cursor = Break;
}
