/*
 * Two threads pass one spare buffer back and forth: the reading thread fills it while FFilled is
 * false, and Next swaps it for the caller's buffer once FFilled is true. FLock guards the flags
 * and FResult, but is released during the read itself. The first short block ends the reading
 * thread; the destructor still has to join it.
 */
#include "ReadAhead.h"

#include <cerrno>
#include <cstring>
#include <utility>

#if !defined(_WIN32)
#include <signal.h>
#endif

TBlockRead ReadBlock(const TReadFunction& Read, unsigned char* Into, std::size_t Count) {
    TBlockRead Result;
    while (Result.Count < Count) {
        const std::ptrdiff_t Done = Read(Into + Result.Count, Count - Result.Count);
        if (Done < 0) {
            if (errno == EINTR)
                continue;
            Result.Error = errno;
            break;
        }
        if (Done == 0)
            break;
        Result.Count += static_cast<std::size_t>(Done);
    }
    return Result;
}

TReadAhead::TReadAhead(TReadFunction Read, std::size_t From, std::size_t BlockSize,
                       std::size_t BufferSize)
    : FRead(std::move(Read)), FFrom(From), FBlockSize(BlockSize), FSpare(BufferSize) {
#if !defined(_WIN32)
    // A stop signal must reach the thread that writes: only there does it
    // break off a write that waits for a full pipe. The new thread takes
    // over the signals blocked here, which are then let in again.
    sigset_t All, Before;
    sigfillset(&All);
    pthread_sigmask(SIG_BLOCK, &All, &Before);
    try {
        FThread = std::thread([this] { ReadOn(); });
    } catch (...) {
        // The caller's signal mask has to be restored even when no thread could be started.
        pthread_sigmask(SIG_SETMASK, &Before, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &Before, nullptr);
#else
    FThread = std::thread([this] { ReadOn(); });
#endif
}

TReadAhead::~TReadAhead() {
    {
        // Set under the lock, so the thread cannot miss the wake-up between testing FStop and
        // going to sleep.
        const std::lock_guard<std::mutex> Hold(FLock);
        FStop = true;
    }
    FChanged.notify_all();
    FThread.join();
}

void TReadAhead::ReadOn() {
    std::unique_lock<std::mutex> Hold(FLock);
    for (;;) {
        FChanged.wait(Hold, [this] { return FStop || !FFilled; });
        if (FStop)
            return;
        // Until it is filled, the spare buffer is this thread's alone.
        unsigned char* const Into = FSpare.data() + FFrom;
        Hold.unlock();
        const TBlockRead Result = ReadBlock(FRead, Into, FBlockSize);
        Hold.lock();
        FResult = Result;
        FFilled = true;
        // A file of exactly two blocks ends only with the third, which brings 0 bytes.
        FEnded = Result.Count < FBlockSize || Result.Error != 0;
        FChanged.notify_all();
        if (FEnded)
            return;
    }
}

TBlockRead TReadAhead::Next(std::vector<unsigned char>& Buffer, std::size_t KeepAt,
                            std::size_t Keep) {
    std::unique_lock<std::mutex> Hold(FLock);
    FChanged.wait(Hold, [this] { return FFilled || FEnded; });
    // FFilled decides, not FEnded: the last short block sets both and must still be handed out.
    if (!FFilled) {
        std::memmove(Buffer.data() + FFrom - Keep, Buffer.data() + KeepAt, Keep);
        return {};
    }
    // Copied before the swap, after which the reading thread may overwrite these bytes. Keep must
    // not exceed FFrom: with FFrom 256 and Keep 100 they land at 156 to 255.
    std::memcpy(FSpare.data() + FFrom - Keep, Buffer.data() + KeepAt, Keep);
    Buffer.swap(FSpare);
    FFilled = false;
    const TBlockRead Result = FResult;
    Hold.unlock();
    FChanged.notify_all();
    return Result;
}
