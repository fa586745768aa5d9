// What a window's edit shows of a file name and what it gives back: every
// name the system can hold survives the way through the edit unchanged.
#include "EditText.h"

#include <gtest/gtest.h>

namespace {

TEST(EditText, EveryNameComesBackUnchanged) {
    struct TCase {
        const char* Label;
        std::string Bytes;
        std::u16string Shown;
    };
    const TCase Cases[] = {
        {"ASCII", "/daten/M.MGB", u"/daten/M.MGB"},
        {"UTF-8 umlauts", "/daten/M\xC3\xBCller.MGB", u"/daten/M\u00FCller.MGB"},
        {"beyond the plane", "\xF0\x9F\x98\x80.MGB", u"\U0001F600.MGB"},
        // Latin-1 "Müller": the byte no UTF-8 reading has is kept as itself.
        {"a Latin-1 byte", "/daten/M\xFCller.MGB", u"/daten/M\xDCFCller.MGB"},
        {"a sequence cut short", "A\xC3", u"A\xDCC3"},
        {"an encoded surrogate", "\xED\xB2\x80", u"\xDCED\xDCB2\xDC80"},
        {"an overlong slash", "\xC0\xAF", u"\xDCC0\xDCAF"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Label);
        EXPECT_EQ(EditText(C.Bytes), C.Shown);
        EXPECT_EQ(ModelText(C.Shown), C.Bytes);
    }
    // Every byte alone, and every pair of bytes.
    for (int A = 1; A < 256; ++A) {
        const std::string One(1, static_cast<char>(A));
        ASSERT_EQ(ModelText(EditText(One)), One) << A;
        for (int B = 1; B < 256; ++B) {
            const std::string Two = One + static_cast<char>(B);
            ASSERT_EQ(ModelText(EditText(Two)), Two) << A << ' ' << B;
        }
    }
}

// What the user types is UTF-8 in the model; a surrogate without its
// partner, which no keyboard gives, becomes the replacement character.
TEST(EditText, TypedTextIsUtf8) {
    EXPECT_EQ(ModelText(u"Gr\u00FC\u00DFe \u20AC"), "Gr\xC3\xBC\xC3\x9F"
                                                    "e \xE2\x82\xAC");
    EXPECT_EQ(ModelText(u"a\xD800"), "a\xEF\xBF\xBD");
    EXPECT_EQ(ModelText(u"\xDC41"), "\xEF\xBF\xBD");
}

} // namespace

// What a one-line field keeps of a paste: the new part up to its first line
// break, and everything that was there before.
TEST(EditText, OneLineFieldKeepsThePastesFirstLine) {
    struct TCase {
        std::u16string Text;
        std::size_t Cursor; // where the new part ends
        std::u16string Kept;
        std::size_t KeptCursor;
    };
    const TCase Cases[] = {
        {u"ab", 2, u"ab", 2},
        {u"z.txt\n", 6, u"z.txt", 5},
        {u"ax\r\nyb", 5, u"axb", 2},
        {u"\n", 1, u"", 0},
        {u"a\rb", 3, u"a", 1},
        // A break behind the cursor: nothing of it stays.
        {u"a\nb", 0, u"a", 1},
    };
    for (const TCase& C : Cases) {
        std::u16string Text = C.Text;
        std::size_t Cursor = C.Cursor;
        KeepFirstLine(Text, Cursor);
        EXPECT_EQ(Text, C.Kept) << C.Cursor;
        EXPECT_EQ(Cursor, C.KeptCursor) << C.Cursor;
    }
}
