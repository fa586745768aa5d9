// The member file reader: record layouts at their offsets, the end test in
// bytes, short reads, and records that straddle the reader's blocks.
#include "MemberRecords.h"
#include "Fixtures.h"
#include "InOutError.h"
#include "RateTable.h"

#include <gtest/gtest.h>

using namespace mgxtest;

namespace {

// Every field differs, and the storage behind each text holds junk.
const TMember Sample{
    "Müller", "Jürgen", "Hauptstraße 5", "12345 Köln", "0221/123456", "Vorstand", "seit 1999",
    1,        7};

// Reads one record into a local that is then dropped and turns the outcome into a number: 0 for a
// complete read, otherwise the code the exception carries. Other exception types pass through and
// fail the test. Format has to be the one the reader was opened with, since it picks the
// ReadRecord overload.
int ReadCodeOf(TMemberFileReader& Reader, MemberFormat Format) {
    try {
        if (Format == mfMGL) {
            TMemberRecordMGL Record;
            Reader.ReadRecord(Record);
        } else {
            TMemberRecordMGB Record;
            Reader.ReadRecord(Record);
        }
    } catch (const EInOutError& E) {
        return E.ErrorCode();
    }
    return 0;
}

TEST(MemberRecord, DecodesEveryFieldAtItsOffset) {
    const std::string Bytes = MgbRecord(Sample);
    TMemberRecordMGB Record;
    // Decode gets a bare pointer and no length, so the buffer must hold a whole record, here 174
    // bytes.
    Record.Decode(reinterpret_cast<const unsigned char*>(Bytes.data()));
    EXPECT_EQ(Record.Nachname.Text(), Sample.Nachname);
    EXPECT_EQ(Record.Vorname.Text(), Sample.Vorname);
    EXPECT_EQ(Record.Free1.Text(), Sample.Free1);
    EXPECT_EQ(Record.Free2.Text(), Sample.Free2);
    EXPECT_EQ(Record.Free3.Text(), Sample.Free3);
    EXPECT_EQ(Record.Free4.Text(), Sample.Free4);
    EXPECT_EQ(Record.Free5.Text(), Sample.Free5);
    EXPECT_EQ(Record.Bezahlt, 1);
    EXPECT_EQ(Record.Beitragssatz, 7);
}

TEST(MemberRecord, LengthZeroIsEmptyWhateverTheStorageHolds) {
    std::string Bytes = MglRecord(Sample);
    Bytes[0] = 0;  // Nachname
    // Two names of 21 bytes and two free texts of 26 come first: 2 * 21 + 2 * 26 = 94. Only the
    // length bytes change; the old letters stay in the storage, so a decoder that went by the
    // letters would show them.
    Bytes[94] = 0; // Free3
    TMemberRecordMGL Record;
    Record.Decode(reinterpret_cast<const unsigned char*>(Bytes.data()));
    EXPECT_EQ(Record.Nachname.Text(), "");
    EXPECT_EQ(Record.Free3.Text(), "");
    EXPECT_EQ(Record.Vorname.Text(), Sample.Vorname);
}

// A length byte beyond the capacity shows the whole storage and not one byte
// of the field behind it.
TEST(MemberRecord, LengthAboveCapacityIsClipped) {
    using TText = std::string_view (*)(const TMemberRecordMGL&);
    struct TCase {
        std::size_t Offset;
        std::size_t Capacity;
        int Length;
        TText Text;
    };
    // Lengths one above the capacity (21, 26) catch an off-by-one; 200 and 255 would turn negative
    // in a signed char. Free5 starts at 42 + 4 * 26 = 146 with its text at 147 to 171, so a 26th
    // character would be Bezahlt at 172.
    const TCase Cases[] = {
        {0, 20, 21, [](const TMemberRecordMGL& R) { return R.Nachname.Text(); }},
        {21, 20, 255, [](const TMemberRecordMGL& R) { return R.Vorname.Text(); }},
        {42, 25, 200, [](const TMemberRecordMGL& R) { return R.Free1.Text(); }},
        {146, 25, 26, [](const TMemberRecordMGL& R) { return R.Free5.Text(); }},
    };
    for (const TCase& C : Cases) {
        std::string Bytes = MglRecord(Sample);
        // Capacity + 1 covers the length byte and the storage, so the fields behind keep their
        // offsets. With the storage full of 'A', a byte taken from the next field shows up in the
        // comparison.
        Bytes.replace(C.Offset, C.Capacity + 1,
                      ShortString(std::string(C.Capacity, 'A'), C.Capacity, "#", C.Length));
        TMemberRecordMGL Record;
        Record.Decode(reinterpret_cast<const unsigned char*>(Bytes.data()));
        EXPECT_EQ(C.Text(Record), std::string(C.Capacity, 'A'))
            << "offset " << C.Offset << ", length byte " << C.Length;
    }
}

class MemberFileReaderTest : public ::testing::Test {
protected:
    TTempDir Dir;
};

TEST_F(MemberFileReaderTest, EmptyFileIsAtEndAtOnce) {
    for (const MemberFormat Format : {mfMGL, mfMGB}) {
        WriteBytes(Dir / "leer.MGL", "");
        TMemberFileReader Reader;
        Reader.Open(Dir / "leer.MGL", Format);
        EXPECT_TRUE(Reader.AtEnd());
        // The next round writes the same file again, so it is released first.
        Reader.Close();
    }
}

// The end test compares bytes, not whole records: a remainder is read and
// fails with code 100.
TEST_F(MemberFileReaderTest, RecordsThenShortRemainder) {
    struct TCase {
        MemberFormat Format;
        std::size_t FileSize;
        int WholeRecords;
        bool Remainder;
    };
    // 347 bytes serve both formats: as MGL two records and one byte over (2 * 173 + 1), as MGB one
    // record and 173 bytes, one short of a second. 518 is one byte short of three MGL records.
    const TCase Cases[] = {
        {mfMGL, 0, 0, false},   {mfMGL, 173, 1, false}, {mfMGL, 346, 2, false},
        {mfMGL, 347, 2, true},  {mfMGL, 1, 0, true},    {mfMGL, 518, 2, true},
        {mfMGB, 348, 2, false}, {mfMGB, 347, 1, true},  {mfMGB, 173, 0, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << (C.Format == mfMGL ? "MGL " : "MGB ") << C.FileSize);
        std::string Bytes;
        // Whole records are added until the size is reached, then the surplus is cut: for 347
        // bytes of MGL the string grows to 519 first. Size 0 skips the loop and leaves an empty
        // file.
        while (Bytes.size() < C.FileSize)
            Bytes += C.Format == mfMGL ? MglRecord(Sample) : MgbRecord(Sample);
        Bytes.resize(C.FileSize);
        WriteBytes(Dir / "m", Bytes);

        TMemberFileReader Reader;
        Reader.Open(Dir / "m", C.Format);
        int Read = 0;
        int Code = 0;
        // Stopping at the first error code ends the loop whatever AtEnd answers after a failed
        // read.
        while (!Reader.AtEnd() && Code == 0) {
            Code = ReadCodeOf(Reader, C.Format);
            if (Code == 0)
                ++Read;
        }
        EXPECT_EQ(Read, C.WholeRecords);
        EXPECT_EQ(Code, C.Remainder ? ioReadBeyondEnd : 0);
    }
}

TEST_F(MemberFileReaderTest, NonZeroPaidBytesAllCountAsPaid) {
    const std::uint8_t Values[] = {0, 1, 2, 127, 128, 255};
    std::string Bytes;
    for (const std::uint8_t V : Values) {
        TMember M = Sample;
        M.Bezahlt = V;
        Bytes += MglRecord(M);
    }
    WriteBytes(Dir / "b.MGL", Bytes);
    TMemberFileReader Reader;
    Reader.Open(Dir / "b.MGL", mfMGL);
    for (const std::uint8_t V : Values) {
        ASSERT_FALSE(Reader.AtEnd());
        TMemberRecordMGL Record;
        Reader.ReadRecord(Record);
        // Just zero against non-zero is compared, not the byte itself.
        EXPECT_EQ(Record.Bezahlt != 0, V != 0) << int(V);
    }
    EXPECT_TRUE(Reader.AtEnd());
}

// The reader fills 256 KiB blocks; neither 173 nor 174 divides that, so
// records cross block boundaries. Every record must come back whole and in
// file order.
TEST_F(MemberFileReaderTest, RecordsAcrossBlockBoundariesComeBackInOrder) {
    for (const MemberFormat Format : {mfMGL, mfMGB}) {
        // With MGL, record 1515 starts at byte 262095, so the first block of 262144 bytes ends 49
        // bytes into it, inside Free1. With MGB, record 1506 is split after 100 bytes, inside
        // Free3.
        const int Count = 5000; // about three blocks
        std::string Bytes;
        for (int I = 0; I < Count; ++I) {
            // The index goes into the first and the last text, so a record joined from the wrong
            // pieces disagrees with itself.
            TMember M;
            M.Nachname = std::string("N").append(std::to_string(I));
            M.Free5 = std::string("F").append(std::to_string(I * 7));
            M.Bezahlt = static_cast<std::uint8_t>(I % 2);
            M.Beitragssatz = static_cast<std::uint8_t>(I % RateCount);
            Bytes += Format == mfMGL ? MglRecord(M) : MgbRecord(M);
        }
        WriteBytes(Dir / "gross", Bytes);
        TMemberFileReader Reader;
        Reader.Open(Dir / "gross", Format);
        int I = 0;
        for (; !Reader.AtEnd(); ++I) {
            // One object serves both formats: the cast to the MGL base selects the overload for
            // the shorter record. That one has no Beitragssatz, which is why the field is checked
            // for MGB alone.
            TMemberRecordMGB Record;
            if (Format == mfMGL)
                Reader.ReadRecord(static_cast<TMemberRecordMGL&>(Record));
            else
                Reader.ReadRecord(Record);
            ASSERT_EQ(Record.Nachname.Text(), std::string("N").append(std::to_string(I)));
            ASSERT_EQ(Record.Free5.Text(), std::string("F").append(std::to_string(I * 7)));
            ASSERT_EQ(Record.Bezahlt, I % 2);
            if (Format == mfMGB) {
                ASSERT_EQ(Record.Beitragssatz, I % RateCount);
            }
        }
        // Catches a reader that stops early, which the checks inside the loop would not notice.
        EXPECT_EQ(I, Count);
        Reader.Close();
    }
}

TEST_F(MemberFileReaderTest, OpenFailuresCarryTheSystemCode) {
    std::filesystem::create_directory(Dir / "ordner.MGL");
    struct TCase {
        std::string Name;
        int Code;
    };
    // POSIX lets a folder be opened for reading and fails at the read, yet EISDIR is expected from
    // Open itself. A missing folder on the path gives the same code as a missing file.
    for (const TCase& C : {TCase{Dir / "fehlt.MGL", ENOENT}, TCase{Dir / "ordner.MGL", EISDIR},
                           TCase{Dir / "fehlt/x.MGL", ENOENT}}) {
        TMemberFileReader Reader;
        try {
            Reader.Open(C.Name, mfMGL);
            ADD_FAILURE() << C.Name << " opened";
        } catch (const EInOutError& E) {
            EXPECT_EQ(E.ErrorCode(), C.Code) << C.Name;
        }
    }
}

} // namespace
