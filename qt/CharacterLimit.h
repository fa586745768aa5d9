// What a one-line edit takes: the first line of what is put in (see
// KeepFirstLine), and where it has a length limit, as many characters rather
// than Qt's UTF-16 units, so a character outside the Basic Multilingual Plane
// (an emoji, a rare CJK sign) is taken or refused whole, never cut in half.
#pragma once

#include <QValidator>

class TCharacterLimit final : public QValidator {
    Q_OBJECT
public:
    // MaxCharacters 0: no limit.
    TCharacterLimit(int MaxCharacters, QObject* Parent);

    // What does not fit is cut from what was just put in, as a length limit
    // does: typing into a full edit changes nothing, a paste keeps its start.
    State validate(QString& Input, int& Position) const override;

    // The UTF-16 units the edit must allow for its characters.
    int MaxUnits() const noexcept { return 2 * FMax; }

private:
    int FMax;
};

// Whole characters in Text; a lone surrogate counts as one.
int CharacterCount(const QString& Text);
