#pragma once
// TOutputFileProbe: whether a file the user named for writing answers, asked
// before anything on the window's thread opens it.
//
// Opening a file can block for long: a file under another program's lease
// until the lease is broken, a named pipe until a reader comes, any file of
// a hung network share for good. The probe looks at the file and opens it
// for appending, as a writer would, on a thread of its own, and the window
// waits for it only a short while. A probe that does not answer is left to
// end by itself: it holds nothing of the window's, and the program's end
// does not wait for it.
//
// At most one such look waits at a time, however often the user asks: a
// later probe of the same file waits on the look already there, and a probe
// of another file starts no look while it waits, since that file may hang
// the same way.

#include <QString>
#include <chrono>

class TOutputFileProbe {
public:
    enum class TAnswer {
        // Opened, missing, a folder, or refused at once: whoever opens it
        // next learns what it is without waiting.
        Answers,
        // A named pipe, a device or a socket, whose opening may wait for
        // another side: not a file to write a document to.
        NoPlainFile,
        // Still not looked at or opened when the wait ended.
        NoAnswer,
        // Not looked at: a look at another file still waits for an answer.
        EarlierLookWaits,
    };

    static constexpr std::chrono::milliseconds cWait{2000};

    static TAnswer Probe(const QString& aFileName, std::chrono::milliseconds aWait = cWait);
};
