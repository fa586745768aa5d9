// Member files and message boxes for the window's tests, made from bytes here.
#pragma once

#include "MessageBox.h"
#include "MessageBoxLog.h"
#include "OpenDialog.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

// Answers Execute from a queue (a name = the user picked it, nothing = cancel)
// and notes which name the dialog would have offered each time.
class TFakeOpenDialog final : public TOpenDialog {
public:
    std::deque<std::optional<QString>> Answers;
    std::vector<QString> Offered;

    bool Execute(QWidget*) override {
        Offered.push_back(FileName());
        std::optional<QString> Answer;
        if (!Answers.empty()) {
            Answer = Answers.front();
            Answers.pop_front();
        }
        if (!Answer)
            return false;
        SetFileName(*Answer);
        return true;
    }
};

struct TFixtureMember {
    std::string Nachname, Vorname, Free1;
    std::uint8_t Bezahlt;
    std::uint8_t Beitragssatz;
};

// A short text field: length byte, then the Windows-1252 bytes, zero padded.
inline void AppendShortString(QByteArray& Bytes, const std::string& Text, int Capacity) {
    Bytes.append(static_cast<char>(Text.size()));
    QByteArray Field(Text.data(), static_cast<qsizetype>(Text.size()));
    Field.resize(Capacity, '\0');
    Bytes.append(Field);
}

// Records of 174 bytes (.MGB) or 173 bytes (.MGL).
inline QByteArray MemberFileBytes(const std::vector<TFixtureMember>& Members, bool MGB) {
    QByteArray Bytes;
    for (const TFixtureMember& M : Members) {
        AppendShortString(Bytes, M.Nachname, 20);
        AppendShortString(Bytes, M.Vorname, 20);
        AppendShortString(Bytes, M.Free1, 25);
        for (int I = 0; I < 4; ++I)
            AppendShortString(Bytes, "", 25);
        Bytes.append(static_cast<char>(M.Bezahlt));
        if (MGB)
            Bytes.append(static_cast<char>(M.Beitragssatz));
    }
    return Bytes;
}

// 21 rates of 44 bytes: amount (hundredths, little-endian), then the label.
inline QByteArray RateFileBytes() {
    QByteArray Bytes;
    for (int I = 0; I < 21; ++I) {
        const int Betrag = 1000 + 250 * I;
        Bytes.append(static_cast<char>(Betrag & 0xff));
        Bytes.append(static_cast<char>(Betrag >> 8));
        AppendShortString(Bytes, "Satz " + std::to_string(I), 41);
    }
    return Bytes;
}

inline const std::vector<TFixtureMember>& FixtureMembers() {
    static const std::vector<TFixtureMember> Members = {
        {"M\xfcller", "J\xfcrgen", "Hauptstr. 1", 1, 0},
        {"Schmidt", "Anna", "", 0, 3},
        {"Wei\xdf", "Bernd", "Am Bach 7", 1, 20},
    };
    return Members;
}
