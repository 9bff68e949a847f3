#pragma once

// Whether the host may trust where it believes the target's frames start.
//
// Frames carry no marker: any byte can pass for a header, and a data byte
// that does (0x37 announces 8 bytes of a halted target) makes every frame
// after it a wrong one, whose "halted" flag confirms a Halt the target never
// carried out. A place on the line is trusted only once frames read from it
// agree with each other:
//  - headers that fit: the routine changes its header only when a request
//    makes it (a Halt, Run, Step or window read), so frames read with no
//    request between them have the same header byte, and each is whole;
//  - counts that add up: each frame ends where its header says, and the
//    next header follows;
//  - the quiet where the routine is quiet: the target is quiet only between
//    frames, so the quiets the host sees come before headers. A link that
//    hands bytes over one by one or a frame at a time shows every such
//    quiet; a USB adapter, which hands over packets that end anywhere, shows
//    quiets inside frames as well, but more of them before headers; and a
//    quiet longer than any adapter can make (CertainlyQuietBetween) is a
//    gap between frames wherever it falls.
// A trial weighs the quiets: a quiet no adapter can make before the header
// of a second frame that agrees with the first settles it; else, over at
// least kFramesToTrust frames, the quiets before headers must outnumber
// those at any one place inside the frames. Once
// trusted, a frame that breaks these rules ends the trust, and so do
// quiets at one place inside the last few frames that outnumber those
// before their headers.

#include "monitor/exchange/monitorprotocol.h"

#include <array>
#include <deque>
#include <optional>

class FrameAgreement {
public:
    static constexpr int kFramesToTrust = 3;
    // Enough where a quiet no adapter makes came before the second header:
    // the first was read from a search's quiet, and the second agrees with
    // it after a gap between frames.
    static constexpr int kFramesPlaced = 2;
    static constexpr int kLongestTrial = 12;

    enum class Verdict {
        Contradicts, // the frames do not agree: the place is wrong, or lost
        Undecided,   // on trial: more frames are needed
        Agrees,      // in step, after a request: its effect may show here
        Confirmed,   // in step, and the frame before it (with no request
                     // between them) agrees: what it shows is the target's
    };

    // The line was found quiet: the next frame read begins a trial.
    void BeginTrial();
    bool Trusted() const { return m_trusted; }

    // A frame read where the host believes frames start; `requestBefore`:
    // a request's command byte went out after the frame before it.
    Verdict Judge(const ReceivedFrame& frame, bool requestBefore, std::chrono::microseconds byteTime);

private:
    // What the quiets the host saw say of a frame.
    struct Quiets {
        bool beforeHeader = false;
        bool certainBeforeHeader = false;
        std::optional<int> inside; // the first data position with a quiet before it
        bool certainInside = false;
    };
    Quiets QuietsOf(const ReceivedFrame& frame, std::chrono::microseconds byteTime) const;
    Verdict JudgeTrial(const ReceivedFrame& frame, const Quiets& quiets);
    Verdict JudgeInStep(const ReceivedFrame& frame, const Quiets& quiets, bool requestBefore);
    bool StrayQuietsAfterCleanFrames() const;

    bool m_trusted = false;
    int m_trialFrames = 0;
    std::uint8_t m_header = 0;
    int m_forHeaders = 0;
    int m_certainForHeaders = 0;
    std::array<int, kLargestWindow> m_inside{};
    // In step: what the quiets said of the last few frames.
    static constexpr std::size_t kRecentFrames = 8;
    std::deque<Quiets> m_recent;
};
