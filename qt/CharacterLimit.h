// The length limit of an edit in characters rather than in Qt's UTF-16 units,
// so a character outside the Basic Multilingual Plane (an emoji, a rare CJK
// sign) is taken or refused whole, never cut in half.
#pragma once

#include <QValidator>

class TCharacterLimit final : public QValidator {
    Q_OBJECT
public:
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
