#include "CharacterLimit.h"

#include "EditText.h"

#include <algorithm>

namespace {

// The UTF-16 units of the first Count characters of Text.
qsizetype UnitsOf(const QString& Text, int Count) {
    qsizetype Unit = 0;
    for (int Character = 0; Character < Count && Unit < Text.size(); ++Character)
        Unit += Text[Unit].isHighSurrogate() && Unit + 1 < Text.size() &&
                        Text[Unit + 1].isLowSurrogate()
                    ? 2
                    : 1;
    return Unit;
}

} // namespace

int CharacterCount(const QString& Text) {
    int Count = 0;
    for (qsizetype Unit = 0; Unit < Text.size(); Unit += UnitsOf(Text.mid(Unit), 1))
        ++Count;
    return Count;
}

TCharacterLimit::TCharacterLimit(int MaxCharacters, QObject* Parent)
    : QValidator(Parent), FMax(MaxCharacters) {}

QValidator::State TCharacterLimit::validate(QString& Input, int& Position) const {
    if (Input.contains(u'\r') || Input.contains(u'\n')) {
        std::u16string Text = Input.toStdU16String();
        auto Cursor = static_cast<std::size_t>(std::max(0, Position));
        KeepFirstLine(Text, Cursor);
        Input = QString::fromStdU16String(Text);
        Position = static_cast<int>(Cursor);
    }
    if (FMax == 0 || CharacterCount(Input) <= FMax)
        return Acceptable;
    // The edit hands over its text with the new part ending at the cursor.
    // What follows the cursor was there before and stays; what precedes it
    // (the older text first, then the new) keeps as many characters as are
    // left.
    QString Kept = Input.mid(Position);
    Kept.truncate(UnitsOf(Kept, FMax));
    const int Room = std::max(0, FMax - CharacterCount(Kept));
    const QString Before = Input.left(Position);
    const QString Taken = Before.left(UnitsOf(Before, Room));
    Input = Taken + Kept;
    Position = static_cast<int>(Taken.size());
    return Acceptable;
}
