#include "ReadAhead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace {

// Small blocks, so that a few bytes make several: a buffer has room for
// Carried bytes before a block and two behind it.
constexpr std::size_t From = 4, Block = 8, Size = From + Block + 2;

// A file of Bytes whose reads behave as Plan says: at most Most bytes a
// read, an EINTR before every read that starts a block when Interrupt is
// set, and a failure with FailCode once FailAt bytes are read.
struct TPlan {
    std::size_t Most = Block;
    bool Interrupt = false;
    std::size_t FailAt = std::string::npos;
    int FailCode = EIO;
};

class TScriptedFile {
public:
    TScriptedFile(std::string Bytes, TPlan Plan) : FBytes(std::move(Bytes)), FPlan(Plan) {}

    TReadFunction Function() {
        return [this](void* Into, std::size_t Count) { return Read(Into, Count); };
    }
    int Calls() {
        const std::lock_guard<std::mutex> Hold(FLock);
        return FCalls;
    }

private:
    std::ptrdiff_t Read(void* Into, std::size_t Count) {
        const std::lock_guard<std::mutex> Hold(FLock);
        ++FCalls;
        if (FPlan.Interrupt && FPosition % Block == 0 && !FInterrupted) {
            FInterrupted = true;
            errno = EINTR;
            return -1;
        }
        FInterrupted = false;
        if (FPosition >= FPlan.FailAt) {
            errno = FPlan.FailCode;
            return -1;
        }
        std::size_t Done = std::min({Count, FPlan.Most, FBytes.size() - FPosition});
        if (FPlan.FailAt != std::string::npos)
            Done = std::min(Done, FPlan.FailAt - FPosition);
        std::memcpy(Into, FBytes.data() + FPosition, Done);
        FPosition += Done;
        return static_cast<std::ptrdiff_t>(Done);
    }

    std::mutex FLock;
    std::string FBytes;
    TPlan FPlan;
    std::size_t FPosition = 0;
    bool FInterrupted = false;
    int FCalls = 0;
};

std::string Text(const std::vector<unsigned char>& Buffer, std::size_t At, std::size_t Count) {
    return {reinterpret_cast<const char*>(Buffer.data()) + At, Count};
}

// Takes every block as a reader of records of three bytes would: the part
// of a record left at a block's end is carried before the next. Answers
// every byte that came and the failure's code.
struct TTaken {
    std::string Bytes;
    int Error = 0;
};

TTaken TakeAll(TReadAhead& Ahead) {
    TTaken Taken;
    std::vector<unsigned char> Buffer(Size);
    std::size_t Start = From, End = From;
    for (;;) {
        const std::size_t Left = (End - Start) % 3;
        const std::size_t Whole = End - Start - Left;
        Taken.Bytes += Text(Buffer, Start, Whole);
        const std::string Carried = Text(Buffer, Start + Whole, Left);
        const TBlockRead Read = Ahead.Next(Buffer, Start + Whole, Left);
        // The carried bytes stand right before the block.
        EXPECT_EQ(Text(Buffer, From - Left, Left), Carried);
        Start = From - Left;
        End = From + Read.Count;
        if (Read.Error != 0 || Read.Count == 0) {
            Taken.Bytes += Text(Buffer, Start, End - Start);
            Taken.Error = Read.Error;
            return Taken;
        }
    }
}

} // namespace

// Whatever pieces the reads bring, the blocks hand on the file's bytes in
// order and end with the file or with the failed read, and the bytes read
// before a failure come first.
TEST(ReadAhead, BlocksBringTheFileInOrderUpToItsEndOrItsFailure) {
    const std::string File = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklm"; // 39 bytes
    struct TCase {
        const char* Name;
        std::size_t Length;
        TPlan Plan;
        std::size_t Got;
        int Error;
    };
    const TCase Cases[] = {
        {"whole blocks and a short one", 39, {}, 39, 0},
        {"ends at a block's end", 32, {}, 32, 0},
        {"an empty file", 0, {}, 0, 0},
        {"reads of three bytes at most", 39, {3}, 39, 0},
        {"interrupted reads asked again", 39, {Block, true}, 39, 0},
        {"fails within the third block", 39, {Block, false, 19, EIO}, 19, EIO},
        {"fails at a block's start", 39, {3, false, 16, ENXIO}, 16, ENXIO},
        {"fails at once", 39, {Block, false, 0, EACCES}, 0, EACCES},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TScriptedFile Scripted(File.substr(0, C.Length), C.Plan);
        TTaken Taken;
        {
            TReadAhead Ahead(Scripted.Function(), From, Block, Size);
            Taken = TakeAll(Ahead);
        }
        EXPECT_EQ(Taken.Bytes, File.substr(0, C.Got));
        EXPECT_EQ(Taken.Error, C.Error);
    }
}

// After a short block nothing more is read, however often the reader asks.
TEST(ReadAhead, NothingIsReadAfterTheEnd) {
    TScriptedFile Scripted("ABCDEFGHIJ", {});
    TReadAhead Ahead(Scripted.Function(), From, Block, Size);
    std::vector<unsigned char> Buffer(Size);
    EXPECT_EQ(Ahead.Next(Buffer, From, 0).Count, Block);
    EXPECT_EQ(Ahead.Next(Buffer, From, 0).Count, 2u);
    for (int I = 0; I < 3; ++I) {
        const TBlockRead Read = Ahead.Next(Buffer, From, 0);
        EXPECT_EQ(Read.Count, 0u);
        EXPECT_EQ(Read.Error, 0);
    }
    // The first block took one read, the second two (its bytes, then the end).
    EXPECT_EQ(Scripted.Calls(), 3);
}

// A reader that stops early (a cancelled export) waits for the read under
// way and starts no other.
TEST(ReadAhead, StoppingWaitsForTheReadUnderWayAndStartsNoOther) {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Reading = false, Release = false, Stopped = false;
    int Calls = 0;
    const TReadFunction Read = [&](void* Into, std::size_t Count) -> std::ptrdiff_t {
        std::unique_lock<std::mutex> Hold(Lock);
        ++Calls;
        Reading = true;
        Changed.notify_all();
        Changed.wait(Hold, [&] { return Release; });
        std::memset(Into, 'x', Count);
        return static_cast<std::ptrdiff_t>(Count);
    };
    auto Ahead = std::make_unique<TReadAhead>(Read, From, Block, Size);
    {
        std::unique_lock<std::mutex> Hold(Lock);
        Changed.wait(Hold, [&] { return Reading; });
    }
    std::thread Stopper([&] {
        Ahead.reset();
        const std::lock_guard<std::mutex> Hold(Lock);
        Stopped = true;
    });
    {
        std::unique_lock<std::mutex> Hold(Lock);
        // Still held up by the read.
        EXPECT_FALSE(
            Changed.wait_for(Hold, std::chrono::milliseconds(50), [&] { return Stopped; }));
        Release = true;
        Changed.notify_all();
    }
    Stopper.join();
    EXPECT_TRUE(Stopped);
    EXPECT_EQ(Calls, 1);
}

#if !defined(_WIN32)
// A stop signal must reach the thread that writes, where it breaks off a
// write that waits for a full pipe; the reading thread never takes one.
TEST(ReadAhead, TheReadingThreadTakesNoStopSignal) {
    bool Blocked[4] = {};
    const int Signals[4] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    const TReadFunction Read = [&](void*, std::size_t) -> std::ptrdiff_t {
        sigset_t Mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &Mask);
        for (int I = 0; I < 4; ++I)
            Blocked[I] = sigismember(&Mask, Signals[I]) == 1;
        return 0;
    };
    {
        TReadAhead Ahead(Read, From, Block, Size);
        std::vector<unsigned char> Buffer(Size);
        Ahead.Next(Buffer, From, 0);
    }
    for (int I = 0; I < 4; ++I)
        EXPECT_TRUE(Blocked[I]) << "signal " << Signals[I];
    // The thread that started it still takes them.
    sigset_t Mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &Mask);
    EXPECT_FALSE(sigismember(&Mask, SIGINT));
}
#endif
