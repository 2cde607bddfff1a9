#pragma once
#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <atomic>
#include <functional>

class QIODevice;
typedef void CURL;

// The updater's FTP client over libcurl: passive mode (PASV), IPv4, no proxy,
// user and password login. One control connection is kept between calls.
// Calls block their thread; Abort may be called from any thread and makes the
// running and every later transfer fail.
class TFtpClient final {
public:
    TFtpClient();
    ~TFtpClient();
    TFtpClient(const TFtpClient&) = delete;
    TFtpClient& operator=(const TFtpClient&) = delete;

    QString Host;
    int Port = 21;
    QString UserName;
    QString Password;
    int ConnectTimeoutMs = 60000;
    // Longest time without any progress of a reply or transfer.
    int ReadTimeoutMs = 60000;
    // A transfer slower than LowSpeedBytesPerSecond for LowSpeedSeconds
    // fails: a server that trickles must not hold the run.
    int LowSpeedBytesPerSecond = 1024;
    int LowSpeedSeconds = 30;
    // Every call ends by this time, wherever it is; calls made after it fail
    // at once. Forever by default; the update run sets its own.
    QDeadlineTimer Deadline { QDeadlineTimer::Forever };

    // Transfer notifications, called on the calling thread.
    std::function<void()> OnWorkBegin;
    std::function<void()> OnWorkEnd;

    // Connects and logs in.
    bool Connect();
    bool Connected() const { return FConnected; }
    void Disconnect();

    // The server's SIZE answer; -1 when it answers with an error.
    qint64 Size(const QString& remotePath);
    // Retrieves the file's bytes into Dest (appended at its position). With
    // MaxBytes 0 or more, a longer file fails the transfer as soon as its
    // bytes go past MaxBytes; Dest never receives more than MaxBytes.
    bool Get(const QString& remotePath, QIODevice& dest, qint64 maxBytes = -1);
    bool Get(const QString& remotePath, QByteArray& dest, qint64 maxBytes = -1);

    void Abort() { FAbort.store(true); }
    bool Aborted() const { return FAbort.load(); }
    // Last failure, for the log; never holds the password.
    const QString& LastError() const { return FLastError; }

    // Exposed for tests: the URL path of a remote path (its 8-bit bytes,
    // every byte percent-encoded except unreserved ones).
    static QByteArray EncodeRemotePath(const QString& remotePath);

private:
    bool Perform(const QString& remotePath, bool noBody, QIODevice* dest);
    bool PrepareHandle();
    static int ProgressThunk(void* self, long long dlTotal, long long dlNow, long long ulTotal, long long ulNow);
    static size_t WriteThunk(char* data, size_t size, size_t count, void* self);

    CURL* FCurl = nullptr;
    QIODevice* FDest = nullptr;
    qint64 FMaxBytes = -1;
    qint64 FReceived = 0;
    bool FTooLarge = false;
    bool FConnected = false;
    std::atomic<bool> FAbort { false };
    QString FLastError;
    qint64 FLastProgress = -1;
    qint64 FLastProgressAt = 0;
    bool FStalled = false;
    char FErrorBuffer[256] = {}; // CURL_ERROR_SIZE
};
